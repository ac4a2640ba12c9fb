#pragma once

#include "plotpoints.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

// A strip chart of series over time. It follows the newest point (live)
// until the user pans or zooms, or pauses it; Home (or End) goes live again.
// The mouse wheel zooms the time around the pointer (with Ctrl the values),
// dragging pans, + and - zoom, the arrow keys pan, Space pauses. With
// autoscale the value axis fits the points in view. Moving the mouse shows
// the time under it and every series' value then.
//
// Each series is painted as the least and the greatest value of every pixel
// column, so that a million points draw in one pass over them.
class TPlotWidget : public QWidget
{
    Q_OBJECT

public:
    struct Series
    {
        QString name;
        QColor colour;
        const TPlotPoints *points = nullptr;
    };

    explicit TPlotWidget(QWidget *parent = nullptr);

    void setSeries(std::vector<Series> series);

    // The time range in view, [viewStart(), viewEnd()).
    [[nodiscard]] qint64 viewStart() const { return m_viewEnd - m_span; }
    [[nodiscard]] qint64 viewEnd() const { return m_viewEnd; }
    void setView(qint64 start, qint64 end);
    [[nodiscard]] bool isLive() const { return m_live && !m_paused; }
    [[nodiscard]] bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    void goLive();
    [[nodiscard]] bool autoscale() const { return m_autoscale; }
    void setAutoscale(bool on);
    // The value range drawn, low to high.
    [[nodiscard]] std::pair<double, double> valueRange() const;
    // The readout under the pointer: its time and each series' value.
    [[nodiscard]] QString readoutText() const { return m_readout; }

    // New points came: a live view moves to the newest.
    void pointsChanged();

    static constexpr qint64 DefaultSpanMs = 60000;

signals:
    void pausedChanged(bool paused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    [[nodiscard]] QRect plotArea() const;
    [[nodiscard]] qint64 newestTime() const;
    [[nodiscard]] qint64 timeAt(int x) const;
    [[nodiscard]] std::pair<double, double> visibleExtremes() const;
    void zoomTime(double factor, qint64 around);
    void pan(qint64 by);
    void leaveLive();
    void updateReadout(int x);
    void paintGrid(QPainter &painter, const QRect &area, double low, double high) const;
    void paintSeries(QPainter &painter, const QRect &area, const Series &series, double low,
                     double high) const;

    std::vector<Series> m_series;
    qint64 m_viewEnd = 0;
    qint64 m_span = DefaultSpanMs;
    bool m_live = true;
    bool m_paused = false;
    bool m_autoscale = true;
    double m_low = 0;
    double m_high = 1;
    std::optional<int> m_dragX;
    std::optional<int> m_pointerX;
    QString m_readout;
};
