/*
 * restart() sets the pattern and forgets earlier results. Each step() then tests the next slice of
 * rows and records matching positions in rising order, which keeps m_matches sorted for
 * ordinalOf().
 */
#include "datagrammatchcounter.h"

#include <algorithm>

void DatagramMatchCounter::restart(const DatagramSearcher &searcher)
{
    m_searcher = searcher;
    m_matches.clear();
    m_scanned = 0;
}

bool DatagramMatchCounter::step(quint64 maxRows)
{
    const quint64 end = std::min(m_rows.size(), m_scanned + maxRows);
    if (!m_searcher.isEmpty())
        for (quint64 position = m_scanned; position < end; ++position)
            if (m_searcher.holds(m_rows.datagramAt(position).data))
                m_matches.push_back(position);
    // If the shown rows shrank below m_scanned, max keeps m_scanned where it is, so isDone() holds
    // at once.
    m_scanned = std::max(m_scanned, end);
    return isDone();
}

quint64 DatagramMatchCounter::ordinalOf(quint64 position) const
{
    // A binary search: with matches {4, 9, 15}, position 9 gets 2 and position 10 gets 0.
    const auto found = std::lower_bound(m_matches.begin(), m_matches.end(), position);
    if (found == m_matches.end() || *found != position)
        return 0;
    return quint64(found - m_matches.begin()) + 1;
}
