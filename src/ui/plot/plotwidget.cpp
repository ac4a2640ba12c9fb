/*
 * Draws a strip chart inside a margin-framed area. The time axis is held as m_viewEnd and m_span,
 * and every mapping between pixels and times or values goes through plotArea, timeAt and
 * valueRange. While live and unpaused, pointsChanged moves the view end just past the newest
 * point. pan and zoomTime clear live; goLive and unpausing restore it. Painting, the readout and
 * autoscale all bin points per pixel column with ColumnExtremes. Mouse and key handlers only
 * change view state and call update.
 */
#include "plotwidget.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// LeftMargin holds the value labels, right-aligned within LeftMargin - 4 pixels, and BottomMargin
// holds the time labels under the area.
constexpr int LeftMargin = 64;
constexpr int RightMargin = 8;
constexpr int TopMargin = 8;
constexpr int BottomMargin = 22;
// Each wheel notch or +/- key scales the span by this factor: zooming in turns a 60 s span into 48
// s, and zooming out turns it into 75 s.
constexpr double ZoomStep = 1.25;
constexpr qint64 SmallestSpanMs = 10;
constexpr int ValueTicks = 5;
constexpr int TimeTicks = 6;

QString timeLabel(qint64 time, qint64 span)
{
    // Spans under 10 seconds add milliseconds to the labels, since their ticks can fall within the
    // same second.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time).toLocalTime();
    return local.toString(span < 10000 ? QStringLiteral("HH:mm:ss.zzz")
                                       : QStringLiteral("HH:mm:ss"));
}

// A round step near range / count: 1, 2 or 5 times a power of ten.
double niceStep(double range, int count)
{
    // For example, range 37 with 5 ticks gives raw 7.4 and magnitude 1; 7.4 exceeds 5, so the step
    // is 10. Raw 0.03 gives magnitude 0.01 and step 0.05.
    const double raw = range / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double step : {1.0, 2.0, 5.0}) {
        if (raw <= step * magnitude)
            return step * magnitude;
    }
    return 10 * magnitude;
}

} // namespace

TPlotWidget::TPlotWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wPlot"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(240, 160);
    // The view starts at the current time, and pointsChanged leaves it there until some series has
    // a point.
    m_viewEnd = QDateTime::currentMSecsSinceEpoch();
}

void TPlotWidget::setSeries(std::vector<Series> series)
{
    m_series = std::move(series);
    pointsChanged();
}

void TPlotWidget::setView(qint64 start, qint64 end)
{
    // A reversed or too short range widens to 10 ms from its start, so setView(1000, 900) shows
    // 1000 to 1010.
    m_span = std::max(end - start, SmallestSpanMs);
    m_viewEnd = start + m_span;
    update();
}

void TPlotWidget::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    // Unpausing also returns to live, so the view jumps to the newest point.
    if (!paused)
        goLive();
    emit pausedChanged(paused);
    update();
}

void TPlotWidget::goLive()
{
    m_live = true;
    // When called from setPaused(false), the flag is already clear, so pausedChanged is emitted
    // only once.
    if (m_paused) {
        m_paused = false;
        emit pausedChanged(false);
    }
    pointsChanged();
}

void TPlotWidget::setAutoscale(bool on)
{
    m_autoscale = on;
    update();
}

qint64 TPlotWidget::newestTime() const
{
    // Stays at the lowest qint64 when no series has a point, which pointsChanged reads as nothing
    // to follow. The last point is the newest because the points are kept sorted.
    qint64 newest = std::numeric_limits<qint64>::min();
    for (const Series &series : m_series) {
        if (series.points && !series.points->isEmpty())
            newest = std::max(newest, series.points->points().back().time);
    }
    return newest;
}

void TPlotWidget::pointsChanged()
{
    if (isLive()) {
        const qint64 newest = newestTime();
        if (newest != std::numeric_limits<qint64>::min())
            m_viewEnd = newest + m_span / 50 + 1;
    }
    // Refreshes the readout so it reflects new points under a pointer that has not moved.
    if (m_pointerX)
        updateReadout(*m_pointerX);
    update();
}

QRect TPlotWidget::plotArea() const
{
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

qint64 TPlotWidget::timeAt(int x) const
{
    const QRect area = plotArea();
    // Maps pixels linearly to times. In a 600-pixel area with a 60 s span, x 300 pixels right of
    // the left edge gives viewStart + 30000.
    return viewStart() + qint64(double(x - area.left()) * double(m_span) / area.width());
}

std::pair<double, double> TPlotWidget::visibleExtremes() const
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const int columns = std::max(plotArea().width(), 1);
    for (const Series &series : m_series) {
        if (!series.points)
            continue;
        for (const ColumnExtreme &extreme :
             ColumnExtremes(series.points->points(), viewStart(), viewEnd(), columns)) {
            if (extreme.present) {
                low = std::min(low, extreme.min);
                high = std::max(high, extreme.max);
            }
        }
    }
    return {low, high};
}

std::pair<double, double> TPlotWidget::valueRange() const
{
    if (!m_autoscale)
        return {m_low, m_high};
    auto [low, high] = visibleExtremes();
    // With no point in view, low stays infinite and the range falls back to 0 to 1.
    if (!std::isfinite(low))
        return {0, 1};
    // A flat series is widened by half a unit each way, so the mapping never divides by zero. Then
    // 5% of the range pads each end: 10 to 20 becomes 9.5 to 20.5.
    if (high - low < 1e-9) {
        low -= 0.5;
        high += 0.5;
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

void TPlotWidget::leaveLive()
{
    m_live = false;
}

void TPlotWidget::zoomTime(double factor, qint64 around)
{
    leaveLive();
    // The time under `around` keeps its share of the span. Zooming in on a 60 s view around its
    // middle gives 48 s, starting 6 s later than before.
    const qint64 span = std::max(qint64(double(m_span) * factor), SmallestSpanMs);
    const double share = double(around - viewStart()) / double(m_span);
    const qint64 start = around - qint64(share * double(span));
    setView(start, start + span);
}

void TPlotWidget::pan(qint64 by)
{
    leaveLive();
    m_viewEnd += by;
    update();
}

void TPlotWidget::wheelEvent(QWheelEvent *event)
{
    const double factor = event->angleDelta().y() > 0 ? 1 / ZoomStep : ZoomStep;
    if (event->modifiers() & Qt::ControlModifier) {
        // The values zoom around the middle of their range.
        const auto [low, high] = valueRange();
        const double middle = (low + high) / 2;
        const double half = (high - low) / 2 * factor;
        m_low = middle - half;
        m_high = middle + half;
        // A manual value zoom turns autoscale off, so the range stays where the wheel put it.
        m_autoscale = false;
        update();
    } else {
        zoomTime(factor, timeAt(int(event->position().x())));
    }
    event->accept();
}

void TPlotWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragX = int(event->position().x());
}

void TPlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (m_dragX) {
        // Dragging right moves the view back in time by the dragged pixels' share of the span.
        // m_dragX then advances, so each move pans only by its own distance.
        pan(-qint64(double(x - *m_dragX) * double(m_span) / std::max(plotArea().width(), 1)));
        m_dragX = x;
    }
    m_pointerX = x;
    updateReadout(x);
    update();
}

void TPlotWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_dragX.reset();
}

void TPlotWidget::leaveEvent(QEvent *)
{
    m_pointerX.reset();
    m_readout.clear();
    update();
}

void TPlotWidget::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys pan by a tenth of the span, and always by at least 1 ms.
    const qint64 step = std::max<qint64>(m_span / 10, 1);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomTime(1 / ZoomStep, viewStart() + m_span / 2);
        break;
    case Qt::Key_Minus:
        zoomTime(ZoomStep, viewStart() + m_span / 2);
        break;
    case Qt::Key_Left:
        pan(-step);
        break;
    case Qt::Key_Right:
        pan(step);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        goLive();
        break;
    case Qt::Key_Space:
        setPaused(!m_paused);
        break;
    default:
        // Unhandled keys go to QWidget and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPlotWidget::updateReadout(int x)
{
    const QRect area = plotArea();
    // Outside the plot area there is no readout, so paintEvent draws neither the line nor the box.
    if (x < area.left() || x > area.right()) {
        m_readout.clear();
        return;
    }
    const qint64 time = timeAt(x);
    QStringList lines{QDateTime::fromMSecsSinceEpoch(time).toLocalTime().toString(
        QStringLiteral("HH:mm:ss.zzz"))};
    for (const Series &series : m_series) {
        // Each series shows its newest point at or before the time, or a dash when it has none.
        const PlotPoint *point = series.points ? series.points->at(time) : nullptr;
        lines << QStringLiteral("%1: %2").arg(
            series.name, point ? QString::number(point->value, 'g', 6) : QStringLiteral("—"));
    }
    m_readout = lines.join(u'\n');
}

void TPlotWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRect area = plotArea();
    // A widget too small for its margins shows only the background.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const auto [low, high] = valueRange();
    paintGrid(painter, area, low, high);
    // Clipping keeps lines that run outside the value range inside the area.
    painter.setClipRect(area);
    for (const Series &series : m_series)
        paintSeries(painter, area, series, low, high);
    painter.setClipping(false);
    if (m_pointerX && !m_readout.isEmpty()) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
        painter.drawLine(*m_pointerX, area.top(), *m_pointerX, area.bottom());
        // The box is sized from the text's bounding rectangle, padded by 4 and 2 pixels, and
        // placed 8 right of and 4 below the area's top-left corner.
        const QRect box = painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop, m_readout)
                              .adjusted(-4, -2, 4, 2)
                              .translated(8, 4);
        painter.fillRect(box, palette().toolTipBase());
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, m_readout);
    }
}

void TPlotWidget::paintGrid(QPainter &painter, const QRect &area, double low, double high) const
{
    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(40);
    painter.setPen(text);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    const double step = niceStep(high - low, ValueTicks);
    // Value gridlines start at the first multiple of the step not below low, so low 9.5 with step
    // 2 gives 10, 12 and so on up to high.
    for (double value = std::ceil(low / step) * step; value <= high; value += step) {
        const int y = area.bottom() - int((value - low) / (high - low) * area.height());
        painter.setPen(grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(text);
        painter.drawText(QRect(0, y - 8, LeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'g', 6));
    }
    const double timeStep = niceStep(double(m_span), TimeTicks);
    // Time ticks fall on multiples of the step in milliseconds counted from the epoch, not from
    // the view's start.
    const auto firstTick = qint64(std::ceil(double(viewStart()) / timeStep) * timeStep);
    for (double time = double(firstTick); time < double(viewEnd()); time += timeStep) {
        const int x =
            area.left() + int((time - double(viewStart())) / double(m_span) * area.width());
        painter.setPen(grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(text);
        painter.drawText(QRect(x - 50, area.bottom() + 3, 100, BottomMargin - 3),
                         Qt::AlignHCenter | Qt::AlignTop, timeLabel(qint64(time), m_span));
    }
}

void TPlotWidget::paintSeries(QPainter &painter, const QRect &area, const Series &series,
                              double low, double high) const
{
    if (!series.points)
        return;
    const std::vector<ColumnExtreme> extremes =
        ColumnExtremes(series.points->points(), viewStart(), viewEnd(), area.width());
    // Maps a value to a y pixel, with low at the area's bottom and high at its top.
    const auto y = [&](double value) {
        return double(area.bottom()) - (value - low) / (high - low) * area.height();
    };
    painter.setPen(QPen(series.colour, 1.5));
    std::optional<QPointF> previous;
    for (std::size_t column = 0; column < extremes.size(); ++column) {
        const ColumnExtreme &extreme = extremes[column];
        if (!extreme.present)
            continue;
        // Column c is drawn at the centre of the area's pixel c.
        const double x = area.left() + double(column) + 0.5;
        const QPointF top(x, y(extreme.max));
        const QPointF bottom(x, y(extreme.min));
        // Each column's midpoint joins the previously drawn column's midpoint, so empty columns
        // are bridged by a straight line. A vertical stroke then spans the column's minimum to
        // maximum.
        if (previous)
            painter.drawLine(*previous, QPointF(x, (top.y() + bottom.y()) / 2));
        painter.drawLine(top, bottom);
        previous = QPointF(x, (top.y() + bottom.y()) / 2);
    }
}
