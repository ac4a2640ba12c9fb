#pragma once

#include <QtGlobal>

#include <vector>

// A value at a time (milliseconds since 1970 UTC).
struct PlotPoint
{
    qint64 time = 0;
    double value = 0;
};

// The points of one series in time order. A point older than the newest (a
// capture file opened after live traffic) goes where its time puts it.
class TPlotPoints
{
public:
    void append(PlotPoint point);
    void clear() { m_points.clear(); }
    [[nodiscard]] const std::vector<PlotPoint> &points() const { return m_points; }
    [[nodiscard]] bool isEmpty() const { return m_points.empty(); }
    // The newest point at or before the time; null when there is none.
    [[nodiscard]] const PlotPoint *at(qint64 time) const;

private:
    std::vector<PlotPoint> m_points;
};

// The least and the greatest value of the points that fall in one pixel
// column; `present` is false for a column without points.
struct ColumnExtreme
{
    double min = 0;
    double max = 0;
    bool present = false;
};

// Splits [from, to) into `columns` equal columns and finds each one's
// extremes: one pass over the points in the range, however many there are,
// so that a million points draw as a few hundred lines.
[[nodiscard]] std::vector<ColumnExtreme> ColumnExtremes(const std::vector<PlotPoint> &points,
                                                        qint64 from, qint64 to, int columns);
