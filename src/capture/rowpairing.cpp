/*
 * TRowPairings keeps one entry for each row that takes part in request and answer pairing. Each
 * entry holds the distance to its partner row and the latency, with the role in a parallel vector
 * at the same index. Rows must be appended in increasing order, because find() binary-searches the
 * entries. TLogPairing numbers the datagrams it is given and passes them to TBusStatistics, which
 * holds a pointer to its m_rows.
 */
#include "rowpairing.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps an out-of-range latency at the nearest qint32 bound: 3000000000 becomes 2147483647.
qint32 clampedLatency(qint64 latencyMs)
{
    return qint32(std::clamp<qint64>(latencyMs, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

} // namespace

// The request an answer or a timeout concerns is nearly always among the
// last few entries: they are looked at first.
std::optional<std::size_t> TRowPairings::find(quint64 row) const
{
    // The last 64 entries are scanned backwards first; otherwise lower_bound relies on the rows
    // being sorted.
    constexpr std::size_t RecentEntries = 64;
    const std::size_t recent = std::min(m_entries.size(), RecentEntries);
    for (std::size_t back = 1; back <= recent; ++back) {
        if (m_entries[m_entries.size() - back].row == row)
            return m_entries.size() - back;
    }
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), row,
                                     [](const Entry &entry, quint64 r) { return entry.row < r; });
    if (at == m_entries.end() || at->row != row)
        return std::nullopt;
    return std::size_t(at - m_entries.begin());
}

void TRowPairings::append(quint64 row, quint64 partner, qint64 latencyMs, RowPairing::Role role)
{
    // The absolute difference between the rows, capped at the quint32 maximum so it fits the
    // entry.
    const quint64 distance = row > partner ? row - partner : partner - row;
    m_entries.push_back({row,
                         quint32(std::min<quint64>(distance, std::numeric_limits<quint32>::max())),
                         clampedLatency(latencyMs)});
    m_roles.push_back(role);
}

void TRowPairings::requested(quint64 request)
{
    // An open request is its own partner, at distance 0.
    append(request, request, 0, RowPairing::Role::OpenRequest);
}

void TRowPairings::answered(quint64 request, quint64 answer, qint64 latencyMs)
{
    // For request 10 answered at row 13 with 40 ms, the request entry gets distance 3 and latency
    // 40; the answer entry appended below gets the same, so at(13) gives partner 10. The answer is
    // appended even when the request has no entry.
    if (const std::optional<std::size_t> at = find(request)) {
        Entry &entry = m_entries[*at];
        entry.distance =
            quint32(std::min<quint64>(answer - request, std::numeric_limits<quint32>::max()));
        entry.latencyMs = clampedLatency(latencyMs);
        m_roles[*at] = RowPairing::Role::AnsweredRequest;
    }
    append(answer, request, latencyMs, RowPairing::Role::Answer);
}

void TRowPairings::timedOut(quint64 request)
{
    // The count grows even when the request has no entry.
    ++m_timeouts;
    if (const std::optional<std::size_t> at = find(request))
        m_roles[*at] = RowPairing::Role::TimedOutRequest;
}

void TRowPairings::unsolicited(quint64 answer)
{
    append(answer, answer, 0, RowPairing::Role::Unsolicited);
}

RowPairing TRowPairings::at(quint64 row) const
{
    const std::optional<std::size_t> at = find(row);
    // A row without an entry gets a default RowPairing.
    if (!at)
        return {};
    const Entry *found = &m_entries[*at];
    const RowPairing::Role role = m_roles[*at];
    // An answer's partner lies before it; an answered request's after it.
    const quint64 partner =
        role == RowPairing::Role::AnsweredRequest ? row + found->distance : row - found->distance;
    return {role, partner, found->latencyMs};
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

// A new TBusStatistics replaces the old one, so the pointer to m_rows has to be set again, and the
// rows and row count start over.
void TLogPairing::setTimeoutMs(qint64 timeoutMs)
{
    m_statistics = TBusStatistics(timeoutMs);
    m_statistics.setPairingEvents(&m_rows);
    m_rows.clear();
    m_taken = 0;
}
