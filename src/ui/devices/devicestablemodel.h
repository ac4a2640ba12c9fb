#pragma once

#include "capture/busstatistics.h"

#include <QAbstractTableModel>

#include <vector>

// The devices of the bus as a table, one row per address in address order:
// ADR in hex and decimal, valid Rx and Tx frames, invalid frames, requests,
// answered, timed out, unsolicited, the latencies (min, median, p95, max),
// when last seen (local time), and the last SIG and INST. Each cell gives
// its number under SortRole, so that a proxy sorts numerically.
class TDevicesTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        AdrHex,
        AdrDecimal,
        Rx,
        Tx,
        Invalid,
        Requests,
        Answered,
        TimedOut,
        Unsolicited,
        LatencyMin,
        LatencyMedian,
        LatencyP95,
        LatencyMax,
        LastSeen,
        LastSig,
        LastInst,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int AddressRole = Qt::UserRole + 1;

    explicit TDevicesTableModel(QObject *parent = nullptr);

    // Takes the rows of the statistics: new addresses are inserted, the
    // others change in place, so that a selection stays.
    void refresh(const TBusStatistics &statistics);
    // No rows.
    void clear();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    struct Row
    {
        DeviceStatistics counts;
        std::optional<LatencySummary> latency;
    };

    [[nodiscard]] QVariant number(const Row &row, int column) const;

    std::vector<Row> m_rows;
};
