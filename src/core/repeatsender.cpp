#include "repeatsender.h"

#include <algorithm>

TRepeatSender::TRepeatSender(QObject *parent) : TRepeatSender(SystemClock(), parent) {}

TRepeatSender::TRepeatSender(TClock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_alarm(clock.newAlarm(this))
{
    connect(m_alarm, &TAlarm::rang, this, &TRepeatSender::fire);
}

void TRepeatSender::start(std::chrono::milliseconds period, int count)
{
    m_period = std::clamp(period, ShortestPeriod, LongestPeriod);
    m_count = std::max(0, count);
    m_fired = 0;
    m_tick = 0;
    m_running = true;
    m_origin = m_clock.now();
    // The first firing comes from the event loop too, once the caller is done.
    m_alarm->start(std::chrono::nanoseconds(0));
}

void TRepeatSender::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_alarm->stop();
    emit stopped();
}

void TRepeatSender::fire()
{
    ++m_fired;
    emit fired();
    // A receiver may have stopped or restarted it.
    if (!m_running || m_alarm->isActive())
        return;
    if (m_count > 0 && m_fired >= m_count) {
        stop();
        return;
    }
    scheduleNext();
}

void TRepeatSender::scheduleNext()
{
    const TClock::TimePoint now = m_clock.now();
    ++m_tick;
    if (now - (m_origin + m_tick * m_period) > CatchUpLimit)
        m_tick = (now - m_origin) / m_period + 1;
    // A deadline passed already rings on the next turn of the event loop.
    m_alarm->start(m_origin + m_tick * m_period - now);
}
