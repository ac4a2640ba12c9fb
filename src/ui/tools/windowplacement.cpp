#include "windowplacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// How long after it first tells a frame the window system may still tell
// a different one; the bounds are applied again for each, a few times at most.
constexpr int SettleMilliseconds = 3000;
constexpr int MaxReapplied = 4;

// A frame as the window manager draws it; while it reparents the window the
// window system may report sizes that are none (negative ones among them).
bool isFrame(const QMargins &frame)
{
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
           frame.bottom() >= 0;
}

} // namespace

QRect FitIntoArea(const QRect &bounds, const QRect &area)
{
    QRect fitted(bounds.topLeft(), bounds.size().boundedTo(area.size()));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

TWindowPlacement::TWindowPlacement(QWidget *window)
    : QObject(window), m_window(window), m_settleTimer(new QTimer(this))
{
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(SettleMilliseconds);
    connect(m_settleTimer, &QTimer::timeout, this, &TWindowPlacement::settled);
}

QMargins TWindowPlacement::frameMargins() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void TWindowPlacement::setOuterBounds(const QRect &outer)
{
    m_outer = outer;
    const QMargins frame = frameMargins();
    apply(isFrame(frame) ? frame : QMargins());
    // A window already on the screen without a frame has none to wait for.
    const QWindow *handle = m_window->windowHandle();
    if (!isFrame(frame) && !(handle && handle->isExposed())) {
        m_settling = true;
        m_reapplied = 0;
        m_settleTimer->stop();
        m_window->installEventFilter(this);
    } else {
        settled();
    }
}

QRect TWindowPlacement::outerBounds() const
{
    return m_settling && !isFrame(m_appliedFrame) ? m_outer : m_window->frameGeometry();
}

void TWindowPlacement::apply(const QMargins &frame)
{
    m_appliedFrame = frame;
    // The area inside the frame, worked out here: the widget's own idea of
    // its frame may lag behind the window system's.
    m_window->setGeometry(m_outer.marginsRemoved(frame));
}

void TWindowPlacement::settled()
{
    m_settling = false;
    m_settleTimer->stop();
    m_window->removeEventFilter(this);
}

bool TWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_settling)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::WindowActivate: {
        const QMargins frame = frameMargins();
        if (!isFrame(frame))
            break;
        if (!m_settleTimer->isActive())
            m_settleTimer->start();
        if (frame != m_appliedFrame && m_reapplied++ < MaxReapplied)
            apply(frame);
        break;
    }
    case QEvent::Hide:
        settled();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
