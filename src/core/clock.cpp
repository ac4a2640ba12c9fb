#include "clock.h"

#include <QTimer>

#include <algorithm>

namespace {

class SystemAlarm final : public TAlarm
{
public:
    explicit SystemAlarm(QObject *parent) : TAlarm(parent)
    {
        m_timer.setSingleShot(true);
        // A coarse timer may ring up to 5 % of its interval late, a whole
        // period's error for a repeat of 10 ms.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &TAlarm::rang);
    }

    void start(std::chrono::nanoseconds wait) override
    {
        // Rounded up: the timer has whole milliseconds and must not ring early.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait);
        m_timer.start(std::max(milliseconds, std::chrono::milliseconds(0)));
    }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SteadyClock final : public TClock
{
public:
    [[nodiscard]] TimePoint now() const override { return std::chrono::steady_clock::now(); }
    [[nodiscard]] TAlarm *newAlarm(QObject *parent) override { return new SystemAlarm(parent); }
};

} // namespace

TClock &SystemClock()
{
    static SteadyClock clock;
    return clock;
}
