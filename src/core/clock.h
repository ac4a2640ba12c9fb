#pragma once

#include <QObject>

#include <chrono>

// A single-shot wake-up on a TClock. Owned like any QObject; rings on the
// thread of its owner.
class TAlarm : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Rings once, `wait` from the clock's now and never before; a wait of
    // zero (or less) rings on the next turn of the event loop. Started
    // again while waiting, only the new time counts.
    virtual void start(std::chrono::nanoseconds wait) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

signals:
    void rang();
};

// Where the parts that wait (repeated sending, reconnecting) take the time
// and their wake-ups from, so that their timing can be run without waiting.
class TClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TClock() = default;
    TClock(const TClock &) = delete;
    TClock &operator=(const TClock &) = delete;
    virtual ~TClock() = default;

    [[nodiscard]] virtual TimePoint now() const = 0;
    // A new alarm on this clock, owned by `parent`.
    [[nodiscard]] virtual TAlarm *newAlarm(QObject *parent) = 0;
};

// The machine's steady clock, with alarms on the event loop's timers.
[[nodiscard]] TClock &SystemClock();
