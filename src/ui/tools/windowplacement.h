#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

// The rectangle moved and, where it is larger, shrunk so that it lies inside
// `area`.
[[nodiscard]] QRect FitIntoArea(const QRect &bounds, const QRect &area);

// Places a top-level window by its outer bounds, the frame the window
// manager draws around it included. Until the window is mapped its frame is
// not known: the bounds are applied as if there were none, and again each
// time the window system tells a different frame while the window settles
// (while the window manager frames the window it may tell a wrong frame
// before the right one), so that the window ends where it was asked to be
// and, start after start, keeps the bounds it was closed with.
class TWindowPlacement : public QObject
{
    Q_OBJECT

public:
    explicit TWindowPlacement(QWidget *window);

    // Gives the window these outer bounds.
    void setOuterBounds(const QRect &outer);
    // The window's outer bounds; before its frame is known, the bounds it is
    // about to take.
    [[nodiscard]] QRect outerBounds() const;
    // The frame drawn around the window; none before the window system has
    // told.
    [[nodiscard]] QMargins frameMargins() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(const QMargins &frame);
    void settled();

    QWidget *m_window;
    QRect m_outer;
    // The frame the bounds were last applied with.
    QMargins m_appliedFrame;
    // The bounds follow the frame the window system tells until the
    // window has settled.
    bool m_settling = false;
    int m_reapplied = 0;
    QTimer *m_settleTimer;
};
