#pragma once

#include "core/clock.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// A clock that moves only when the test moves it. advance() rings the alarms
// due on the way one at a time, in the order of their times, each with the
// clock showing its time: what an event loop does, without the waiting.
// holdUp() is an event loop held up, by a slow handler or a suspended
// machine: the time moves on and what came due rings late, at the next
// advance(). Declare the clock before the objects that use it.
class ManualClock final : public TClock
{
public:
    ManualClock() = default;
    ~ManualClock() override
    {
        for (Alarm *alarm : m_alarms)
            alarm->m_clock = nullptr;
    }

    [[nodiscard]] TimePoint now() const override { return m_now; }
    [[nodiscard]] TAlarm *newAlarm(QObject *parent) override
    {
        auto *alarm = new Alarm(*this, parent);
        m_alarms.push_back(alarm);
        return alarm;
    }

    // An alarm started with no wait while another rings, rings in this same
    // call, as it would on the loop's next turn.
    void advance(std::chrono::nanoseconds step)
    {
        const TimePoint target = m_now + step;
        int rung = 0;
        while (Alarm *alarm = nextDue(target)) {
            // An alarm that keeps starting itself with no wait never lets
            // the time reach the target.
            if (++rung > 1'000'000)
                qFatal("ManualClock: alarms ring without end at one time");
            m_now = std::max(m_now, alarm->m_due);
            alarm->m_active = false;
            emit alarm->rang();
        }
        m_now = target;
    }
    void holdUp(std::chrono::nanoseconds step) { m_now += step; }

private:
    class Alarm final : public TAlarm
    {
    public:
        Alarm(ManualClock &clock, QObject *parent) : TAlarm(parent), m_clock(&clock) {}
        ~Alarm() override
        {
            if (m_clock)
                std::erase(m_clock->m_alarms, this);
        }

        void start(std::chrono::nanoseconds wait) override
        {
            m_due = m_clock->m_now + std::max(wait, std::chrono::nanoseconds(0));
            m_order = ++m_clock->m_started;
            m_active = true;
        }
        void stop() override { m_active = false; }
        [[nodiscard]] bool isActive() const override { return m_active; }

        ManualClock *m_clock;
        TimePoint m_due;
        // Alarms due at the same time ring in the order they were started.
        quint64 m_order = 0;
        bool m_active = false;
    };

    [[nodiscard]] Alarm *nextDue(TimePoint target) const
    {
        Alarm *next = nullptr;
        for (Alarm *alarm : m_alarms) {
            if (!alarm->m_active || alarm->m_due > target)
                continue;
            if (!next ||
                std::pair(alarm->m_due, alarm->m_order) < std::pair(next->m_due, next->m_order))
                next = alarm;
        }
        return next;
    }

    TimePoint m_now;
    quint64 m_started = 0;
    std::vector<Alarm *> m_alarms;
};
