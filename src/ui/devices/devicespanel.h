#pragma once

#include "capture/busstatistics.h"

#include <QWidget>

#include <functional>

class DatagramBatch;
class QLabel;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;
class QTimer;
class TDevicesTableModel;
class TLatencyHistogram;

// The devices panel: one row per address seen on the bus (see
// TBusStatistics for the terms), sortable by any column, and for the chosen
// device its latencies as a histogram and its timeouts. It follows the
// datagrams it is given as they come, at a cost that grows with them alone,
// and redraws at most RefreshesPerSecond times a second; requests whose
// answer is overdue time out as the time passes. A double-click on a row
// asks for the log to show only that address.
class TDevicesPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 250;

    explicit TDevicesPanel(QWidget *parent = nullptr);
    ~TDevicesPanel() override;

    // Counts the datagrams of the batch.
    void append(const DatagramBatch &batch);
    void append(const Datagram &datagram);
    // Starts again from nothing (the log was cleared, or is counted anew).
    void clear();

    [[nodiscard]] qint64 timeoutMs() const;
    // Counting anew under another timeout is the caller's: it hands the
    // log's datagrams over again after clear().
    void setTimeoutMs(qint64 timeoutMs);

    [[nodiscard]] const TBusStatistics &statistics() const { return m_statistics; }
    // Brings the table and the histogram up to date now.
    void refresh();

    // Where the panel reads the time that open requests expire by; the
    // system clock unless a test sets another.
    void setClock(std::function<qint64()> now);

signals:
    void addressChosen(quint8 adr);
    // The user set another timeout.
    void timeoutChanged(qint64 timeoutMs);

private:
    void showSelected();
    [[nodiscard]] std::optional<quint8> selectedAddress() const;

    TBusStatistics m_statistics;
    bool m_changed = false;
    std::function<qint64()> m_now;
    TDevicesTableModel *m_model;
    QSortFilterProxyModel *m_sorted;
    QTableView *m_table;
    QSpinBox *m_timeout;
    TLatencyHistogram *m_histogram;
    QLabel *m_timeouts;
    QTimer *m_refresh;
};
