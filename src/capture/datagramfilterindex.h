#pragma once

#include "datagramfilter.h"
#include "datagramstore.h"
#include "rowpairing.h"

#include <functional>

#include <optional>
#include <vector>

// The rows of a range that a filter lets through, in capture order: the
// log's shown rows. A position counts the shown rows from 0; a row is the
// datagram's place in the range, which stays its number whatever is hidden.
// Without a filter every row is shown and no index is kept. The index takes
// the rows appended to the range only when update() is called, so that it
// moves in step with whoever shows it.
class DatagramFilterIndex
{
public:
    explicit DatagramFilterIndex(const DatagramRange &rows) : m_rows(rows) {}

    // Applies a new filter to every row taken so far.
    void setFilter(DatagramFilter filter);
    // How a row pairs, for a filter that asks (see DatagramFilter).
    using PairingOf = std::function<RowPairing::Role(quint64 row)>;
    void setPairingSource(PairingOf pairingOf) { m_pairingOf = std::move(pairingOf); }
    [[nodiscard]] const DatagramFilter &filter() const { return m_filter; }
    [[nodiscard]] bool isFiltering() const { return !m_filter.isEmpty(); }

    // Takes the rows appended to the range since the last call.
    void update();
    // Forgets every row; call after the range was cleared.
    void clear();

    // Rows taken, shown or not.
    [[nodiscard]] quint64 rowCount() const { return m_takenEnd - m_rows.begin(); }
    // Rows shown.
    [[nodiscard]] quint64 size() const;
    [[nodiscard]] quint64 rowAt(quint64 position) const;
    [[nodiscard]] Datagram datagramAt(quint64 position) const { return m_rows.at(rowAt(position)); }
    // The position of a shown row, or nothing for a hidden one.
    [[nodiscard]] std::optional<quint64> positionOf(quint64 row) const;
    // The position of the first shown row at or after a row (size() when
    // none is).
    [[nodiscard]] quint64 positionAtOrAfter(quint64 row) const;

private:
    void take(DatagramStore::Index from, DatagramStore::Index end);

    [[nodiscard]] bool pairingPasses(quint64 row) const;

    const DatagramRange &m_rows;
    DatagramFilter m_filter;
    PairingOf m_pairingOf;
    // Store indexes of the shown rows, while a filter is set.
    std::vector<DatagramStore::Index> m_shown;
    DatagramStore::Index m_takenEnd = 0;
};
