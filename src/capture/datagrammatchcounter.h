#pragma once

#include "datagramsearcher.h"

#include <vector>

// Counts the shown rows that hold a searcher's pattern, a slice at a time,
// so that the user-interface thread can count a million rows between its
// other work. It keeps the positions of the rows found, which gives the
// ordinal of a match ("3 of 40") at once.
class DatagramMatchCounter
{
public:
    explicit DatagramMatchCounter(const DatagramFilterIndex &rows) : m_rows(rows) {}

    // Starts counting afresh for a pattern (or after the shown rows changed).
    void restart(const DatagramSearcher &searcher);
    // Looks at up to maxRows more rows; true once every shown row is counted.
    bool step(quint64 maxRows);
    [[nodiscard]] bool isDone() const { return m_scanned >= m_rows.size(); }

    // Matches among the rows counted so far.
    [[nodiscard]] quint64 count() const { return m_matches.size(); }
    // The 1-based ordinal of the match at a position, or 0 for a row that is
    // no counted match.
    [[nodiscard]] quint64 ordinalOf(quint64 position) const;

private:
    const DatagramFilterIndex &m_rows;
    DatagramSearcher m_searcher;
    std::vector<quint64> m_matches;
    quint64 m_scanned = 0;
};
