/*
 * Shows a small progress window for work that runs on the UI thread and keeps it painted. The
 * constructor shows the window and pumps the events that the caller's flags allow until the window
 * is exposed. setMaximum resets the gauge, and each advance sets it and pumps the events again.
 * The window is held through a QPointer, so each step checks that it still exists.
 */
#include "shownprogress.h"

#include "progresssimple.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace {

constexpr qint64 ExposeWaitMs = 200;

bool isExposed(const QWidget *window)
{
    return window->windowHandle() && window->windowHandle()->isExposed();
}

int gaugeValue(qsizetype value)
{
    // The gauge takes an int, so a larger count is cut to INT_MAX: 3,000,000,000 shows as
    // 2,147,483,647.
    return int(std::min<qsizetype>(value, INT_MAX));
}

} // namespace

ShownProgress::ShownProgress(QWidget *parent, QEventLoop::ProcessEventsFlags flags)
    : m_window(new TfProgressSimple(parent)), m_flags(flags)
{
    m_window->show();
    // The window system shows the window a moment after show(); give it
    // that moment so that the window is painted before the work begins.
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents(m_flags);
    // Stops once the window is exposed, after 200 ms at most, or when the window has been deleted.
    // The 2 ms sleep keeps the loop from spinning.
    while (m_window && !isExposed(m_window) && waited.elapsed() < ExposeWaitMs) {
        QThread::msleep(2);
        QCoreApplication::processEvents(m_flags);
    }
}

ShownProgress::~ShownProgress()
{
    if (m_window)
        m_window->close();
}

void ShownProgress::setMaximum(qsizetype maximum)
{
    if (m_window) {
        m_window->setMaximum(gaugeValue(maximum));
        m_window->reset();
    }
}

void ShownProgress::advance(qsizetype progress)
{
    if (m_window)
        m_window->setProgress(gaugeValue(progress));
    QCoreApplication::processEvents(m_flags);
}
