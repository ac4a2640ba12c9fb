#pragma once

#include <QEventLoop>
#include <QPointer>

class QWidget;
class TfProgressSimple;

// The progress window of a long piece of work done on the UI thread: shown
// and painted at once, closed (and so deleted) when the object goes. While
// the work goes on, advance() moves the gauge and lets through the events
// the flags allow, so that the window paints and timers run; the user's
// input waits.
class ShownProgress
{
public:
    ShownProgress(QWidget *parent, QEventLoop::ProcessEventsFlags flags);
    ~ShownProgress();
    ShownProgress(const ShownProgress &) = delete;
    ShownProgress &operator=(const ShownProgress &) = delete;

    // The gauge's full count; the gauge goes back to 0.
    void setMaximum(qsizetype maximum);
    // Moves the gauge to `progress` and lets the events through.
    void advance(qsizetype progress);

private:
    QPointer<TfProgressSimple> m_window;
    QEventLoop::ProcessEventsFlags m_flags;
};
