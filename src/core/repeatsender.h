#pragma once

#include "clock.h"

#include <QObject>

#include <chrono>

// Fires at once and then once per period until stopped or until it fired
// the number of times asked for. Each firing is scheduled against the
// clock's time from the start, not from the previous firing, so that the late
// wake-ups of the timer do not add up: over many periods the mean period
// is the one asked for. Firings missed while the event loop was held up
// are made up one per turn of the loop, so that the window keeps
// responding; after a gap longer than CatchUpLimit (a suspended machine)
// they are skipped instead.
class TRepeatSender : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds ShortestPeriod{10};
    static constexpr std::chrono::milliseconds LongestPeriod{3'600'000};
    static constexpr std::chrono::milliseconds CatchUpLimit{1000};

    explicit TRepeatSender(QObject *parent = nullptr);
    explicit TRepeatSender(TClock &clock, QObject *parent = nullptr);

    // `count` 0 repeats until stopped. A period outside the limits is
    // brought within them. Starting again restarts.
    void start(std::chrono::milliseconds period, int count = 0);
    void stop();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] std::chrono::milliseconds period() const { return m_period; }
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] int firedCount() const { return m_fired; }

signals:
    void fired();
    // Stopped by stop() or after the last firing asked for.
    void stopped();

private:
    void fire();
    void scheduleNext();

    TClock &m_clock;
    TAlarm *m_alarm;
    TClock::TimePoint m_origin;
    std::chrono::milliseconds m_period{1000};
    // The index of the next firing's deadline, counted in periods from the origin.
    qint64 m_tick = 0;
    int m_count = 0;
    int m_fired = 0;
    bool m_running = false;
};
