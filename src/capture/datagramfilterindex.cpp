/*
 * Maps shown positions to rows of a range, keeping the ascending store indexes of matching rows
 * only while a filter is set; update() tests only the rows past m_takenEnd, so each appended row
 * is tested once.
 */
#include "datagramfilterindex.h"

#include <algorithm>

void DatagramFilterIndex::setFilter(DatagramFilter filter)
{
    m_filter = std::move(filter);
    m_shown.clear();
    if (isFiltering())
        take(m_rows.begin(), std::max(m_takenEnd, m_rows.begin()));
    else
        m_shown.shrink_to_fit();
}

void DatagramFilterIndex::update()
{
    const DatagramStore::Index from = std::max(m_takenEnd, m_rows.begin());
    const DatagramStore::Index end = m_rows.store()->end();
    if (isFiltering())
        take(from, end);
    // Moved even without a filter, so that a filter set later covers these rows too.
    m_takenEnd = end;
}

void DatagramFilterIndex::clear()
{
    m_shown.clear();
    m_takenEnd = m_rows.begin();
}

void DatagramFilterIndex::take(DatagramStore::Index from, DatagramStore::Index end)
{
    const DatagramStore &store = *m_rows.store();
    for (DatagramStore::Index index = from; index < end; ++index)
        if (m_filter.matches(store.at(index)) && pairingPasses(index - m_rows.begin()))
            m_shown.push_back(index);
}

bool DatagramFilterIndex::pairingPasses(quint64 row) const
{
    if (!m_filter.wantsPairing())
        return true;
    // Without a source every row counts as None, and no pairing filter lets it through.
    const RowPairing::Role role = m_pairingOf ? m_pairingOf(row) : RowPairing::Role::None;
    return (m_filter.timedOutRequests && role == RowPairing::Role::TimedOutRequest) ||
           (m_filter.unsolicited && role == RowPairing::Role::Unsolicited);
}

quint64 DatagramFilterIndex::size() const
{
    return isFiltering() ? m_shown.size() : rowCount();
}

quint64 DatagramFilterIndex::rowAt(quint64 position) const
{
    return isFiltering() ? m_shown[position] - m_rows.begin() : position;
}

std::optional<quint64> DatagramFilterIndex::positionOf(quint64 row) const
{
    const quint64 position = positionAtOrAfter(row);
    if (position < size() && rowAt(position) == row)
        return position;
    return std::nullopt;
}

quint64 DatagramFilterIndex::positionAtOrAfter(quint64 row) const
{
    if (!isFiltering())
        return std::min(row, rowCount());
    // Shown indexes ascend: for shown {3,7,9} and begin 2, row 4 is index 6 and lands at position
    // 1.
    const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), m_rows.begin() + row);
    return quint64(found - m_shown.begin());
}
