#include "rowpairing.h"

#include <algorithm>

namespace {

template <typename Entries>
auto findEntry(Entries &entries, quint64 row)
{
    const auto at = std::lower_bound(entries.begin(), entries.end(), row,
                                     [](const auto &entry, quint64 r) { return entry.row < r; });
    return at != entries.end() && at->row == row ? &*at : nullptr;
}

} // namespace

TRowPairings::Entry *TRowPairings::find(quint64 row)
{
    return findEntry(m_entries, row);
}

void TRowPairings::requested(quint64 request)
{
    m_entries.push_back({request, 0, 0, RowPairing::Role::OpenRequest});
}

void TRowPairings::answered(quint64 request, quint64 answer, qint64 latencyMs)
{
    if (Entry *entry = find(request)) {
        entry->role = RowPairing::Role::AnsweredRequest;
        entry->partner = answer;
        entry->latencyMs = latencyMs;
    }
    m_entries.push_back({answer, request, latencyMs, RowPairing::Role::Answer});
}

void TRowPairings::timedOut(quint64 request)
{
    ++m_timeouts;
    if (Entry *entry = find(request))
        entry->role = RowPairing::Role::TimedOutRequest;
}

void TRowPairings::unsolicited(quint64 answer)
{
    m_entries.push_back({answer, 0, 0, RowPairing::Role::Unsolicited});
}

RowPairing TRowPairings::at(quint64 row) const
{
    const Entry *entry = findEntry(m_entries, row);
    if (!entry)
        return {};
    return {entry->role, entry->partner, entry->latencyMs};
}

TLogPairing::TLogPairing()
{
    m_statistics.setPairingEvents(&m_rows);
}

void TLogPairing::add(const Datagram &row)
{
    m_statistics.add(row, m_taken++);
}

void TLogPairing::clear()
{
    m_statistics.clear();
    m_rows.clear();
    m_taken = 0;
}

void TLogPairing::setTimeoutMs(qint64 timeoutMs)
{
    m_statistics = TBusStatistics(timeoutMs);
    m_statistics.setPairingEvents(&m_rows);
    m_rows.clear();
    m_taken = 0;
}
