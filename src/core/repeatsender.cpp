#include "repeatsender.h"

#include <algorithm>

using std::chrono::steady_clock;

TRepeatSender::TRepeatSender(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % of its interval late, a whole
    // period's error at 10 ms.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TRepeatSender::fire);
}

void TRepeatSender::start(std::chrono::milliseconds period, int count)
{
    m_period = std::clamp(period, ShortestPeriod, LongestPeriod);
    m_count = std::max(0, count);
    m_fired = 0;
    m_tick = 0;
    m_running = true;
    m_origin = steady_clock::now();
    // The first firing comes from the event loop too, once the caller is done.
    m_timer.start(0);
}

void TRepeatSender::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    emit stopped();
}

void TRepeatSender::fire()
{
    ++m_fired;
    emit fired();
    // A receiver may have stopped or restarted it.
    if (!m_running || m_timer.isActive())
        return;
    if (m_count > 0 && m_fired >= m_count) {
        stop();
        return;
    }
    scheduleNext();
}

void TRepeatSender::scheduleNext()
{
    const steady_clock::time_point now = steady_clock::now();
    ++m_tick;
    if (now - (m_origin + m_tick * m_period) > CatchUpLimit)
        m_tick = (now - m_origin) / m_period + 1;
    const auto remaining = m_origin + m_tick * m_period - now;
    // Rounded up: the timer never fires before its deadline. A deadline
    // passed already fires on the next turn of the event loop.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
}
