/*
 * Keeps a series' points sorted by time using binary searches. append adds in-order points at the
 * end and files older ones by their time. at finds the newest point not after a time.
 * ColumnExtremes sorts a time range into pixel columns.
 */
#include "plotpoints.h"

#include <algorithm>

namespace {

bool earlier(const PlotPoint &point, qint64 time)
{
    return point.time < time;
}

} // namespace

void TPlotPoints::append(PlotPoint point)
{
    if (m_points.empty() || m_points.back().time <= point.time) {
        m_points.push_back(point);
        return;
    }
    // upper_bound places the point after any point with an equal time, so points sharing a time
    // keep the order they arrived in.
    const auto at = std::upper_bound(
        m_points.begin(), m_points.end(), point.time,
        [](qint64 time, const PlotPoint &candidate) { return time < candidate.time; });
    m_points.insert(at, point);
}

const PlotPoint *TPlotPoints::at(qint64 time) const
{
    const auto after =
        std::upper_bound(m_points.begin(), m_points.end(), time,
                         [](qint64 t, const PlotPoint &candidate) { return t < candidate.time; });
    return after == m_points.begin() ? nullptr : &*(after - 1);
}

std::vector<ColumnExtreme> ColumnExtremes(const std::vector<PlotPoint> &points, qint64 from,
                                          qint64 to, int columns)
{
    std::vector<ColumnExtreme> extremes(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || to <= from)
        return extremes;
    const qint64 span = to - from;
    for (auto it = std::lower_bound(points.begin(), points.end(), from, earlier);
         it != points.end() && it->time < to; ++it) {
        // Because the time is below `to`, the column index stays under `columns`. For example,
        // from 0, to 1000 and 4 columns put time 999 in column 3996/1000 = 3.
        const auto column = std::size_t((it->time - from) * columns / span);
        ColumnExtreme &extreme = extremes[column];
        if (!extreme.present) {
            extreme = {it->value, it->value, true};
        } else {
            extreme.min = std::min(extreme.min, it->value);
            extreme.max = std::max(extreme.max, it->value);
        }
    }
    return extremes;
}
