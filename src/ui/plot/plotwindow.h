#pragma once

#include "capture/fieldseries.h"
#include "plotpoints.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <deque>

class DatagramBatch;
class QCheckBox;
class QListWidget;
class QToolButton;
class TPlotWidget;
struct Datagram;

// The plot window: the thermometer readings and the field series the user
// adds, over time. It takes every datagram it is given, shown or hidden,
// and redraws at most once every RedrawIntervalMs. The series' settings are
// the caller's to keep.
class TfPlot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RedrawIntervalMs = 100;

    explicit TfPlot(QWidget *parent = nullptr);

    void append(const DatagramBatch &batch);
    void append(const Datagram &datagram);
    // Forgets every point (the log was cleared).
    void clear();

    [[nodiscard]] const QList<FieldSeries> &fieldSeries() const { return m_fieldSeries; }
    // Replaces the field series; their points start anew.
    void setFieldSeries(QList<FieldSeries> series);
    [[nodiscard]] TPlotWidget *plot() const { return m_plot; }

    // Writes the points (those in view, or all) as CSV: time,series,value,
    // the times in ISO UTC. Throws AppError when the file cannot be written.
    void ExportCsv(const QString &fileName, bool visibleOnly) const;

signals:
    // The user added or removed a series.
    void fieldSeriesChanged();

private:
    void addSeriesAsked();
    void removeSeriesAsked();
    void exportAsked(bool visibleOnly);
    void showSeries();

    QList<FieldSeries> m_fieldSeries;
    // The thermometer's points first, then one per field series.
    std::deque<TPlotPoints> m_points;
    bool m_changed = false;
    TPlotWidget *m_plot;
    QListWidget *lwSeries;
    QToolButton *bPause;
    QCheckBox *cbAutoscale;
    QTimer m_redraw;
};
