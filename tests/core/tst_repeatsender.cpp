#include "core/repeatsender.h"

#include "manualclock.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The repeat timer's schedule on a clock the test moves: the firings' times
// are exact, and a held-up event loop is one call. One case runs on the
// machine's own clock; the period error there is measured by the benchmark.
class TestRepeatSender : public QObject
{
    Q_OBJECT

    // The clock's time at each firing, from the start.
    struct Firings
    {
        Firings(TRepeatSender &sender, const ManualClock &clock) : m_start(clock.now())
        {
            QObject::connect(&sender, &TRepeatSender::fired, &m_context, [this, &clock] {
                times << std::chrono::duration_cast<milliseconds>(clock.now() - m_start).count();
                if (onFiring)
                    onFiring(int(times.size()));
            });
        }
        QList<qint64> times;
        std::function<void(int firing)> onFiring;

    private:
        QObject m_context;
        TClock::TimePoint m_start;
    };

    // Every multiple of the period from `first` to `last`, in milliseconds.
    static QList<qint64> grid(qint64 first, qint64 last, qint64 period = 10)
    {
        QList<qint64> times;
        for (qint64 t = first; t <= last; t += period)
            times << t;
        return times;
    }

private slots:
    // The count is fired exactly, on the period's grid, then it stops by
    // itself; a handler may stop or restart it.
    void count_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stopInHandlerAt");
        QTest::addColumn<QList<qint64>>("times");
        QTest::newRow("count 5") << 5 << 0 << grid(0, 40);
        QTest::newRow("count 1") << 1 << 0 << grid(0, 0);
        QTest::newRow("stopped by the 3rd firing") << 0 << 3 << grid(0, 20);
        QTest::newRow("stopped by the last firing") << 4 << 4 << grid(0, 30);
    }
    void count()
    {
        QFETCH(int, count);
        QFETCH(int, stopInHandlerAt);
        QFETCH(QList<qint64>, times);
        ManualClock clock;
        TRepeatSender sender(clock);
        Firings firings(sender, clock);
        firings.onFiring = [&](int firing) {
            if (firing == stopInHandlerAt)
                sender.stop();
        };
        QSignalSpy stopped(&sender, &TRepeatSender::stopped);
        sender.start(10ms, count);
        QVERIFY(sender.isRunning());
        QVERIFY(firings.times.isEmpty());
        clock.advance(1s);
        QCOMPARE(firings.times, times);
        QCOMPARE(sender.firedCount(), int(times.size()));
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!sender.isRunning());
    }

    // Started again from a handler, it counts afresh from that moment.
    void restartInAHandler()
    {
        ManualClock clock;
        TRepeatSender sender(clock);
        Firings firings(sender, clock);
        firings.onFiring = [&](int firing) {
            if (firing == 2)
                sender.start(25ms, 2);
        };
        clock.advance(5ms);
        sender.start(10ms);
        clock.advance(1s);
        QCOMPARE(firings.times, (QList<qint64>{5, 15, 15, 40}));
        QCOMPARE(sender.firedCount(), 2);
        QVERIFY(!sender.isRunning());
    }

    // A handler that takes part of the period does not push the later
    // firings back.
    void slowHandlersDoNotDelayTheGrid()
    {
        ManualClock clock;
        TRepeatSender sender(clock);
        Firings firings(sender, clock);
        firings.onFiring = [&](int) { clock.holdUp(7ms); };
        sender.start(10ms);
        clock.advance(95ms);
        QCOMPARE(firings.times, grid(0, 90));
    }

    // Firings missed while the event loop was held up are all made up late,
    // so the count over a while stays that of the period; after a gap beyond
    // the catch-up limit they are skipped and the grid goes on from now.
    void heldUpLoop_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QList<qint64>>("times");
        // Held up by the firing at 20 ms until 220 ms: those at 30..220 are
        // made up at once, then the grid goes on.
        QTest::newRow("short hold") << 200 << grid(0, 20) + QList<qint64>(20, 220) + grid(230, 300);
        QTest::newRow("just within the limit")
            << int(TRepeatSender::CatchUpLimit.count()) + 10
            << grid(0, 20) + QList<qint64>(101, 1030) + grid(1040, 1100);
        QTest::newRow("beyond the limit")
            << int(TRepeatSender::CatchUpLimit.count()) + 300 << grid(0, 20) + grid(1330, 1400);
    }
    void heldUpLoop()
    {
        QFETCH(int, holdMs);
        QFETCH(QList<qint64>, times);
        ManualClock clock;
        TRepeatSender sender(clock);
        Firings firings(sender, clock);
        firings.onFiring = [&](int firing) {
            if (firing == 3)
                clock.holdUp(milliseconds(holdMs));
        };
        sender.start(10ms);
        clock.advance(milliseconds(times.last()));
        QCOMPARE(firings.times, times);
    }

    void periodIsKeptWithinLimits()
    {
        TRepeatSender sender;
        sender.start(1ms);
        QCOMPARE(sender.period(), TRepeatSender::ShortestPeriod);
        sender.start(std::chrono::hours(2));
        QCOMPARE(sender.period(), TRepeatSender::LongestPeriod);
        sender.stop();
        QSignalSpy stopped(&sender, &TRepeatSender::stopped);
        sender.stop();
        QCOMPARE(stopped.size(), 0);
    }

    // On the machine's clock the firings come from the event loop.
    void firesOnTheEventLoop()
    {
        TRepeatSender sender;
        QSignalSpy fired(&sender, &TRepeatSender::fired);
        QSignalSpy stopped(&sender, &TRepeatSender::stopped);
        sender.start(10ms, 3);
        QVERIFY(fired.isEmpty());
        QVERIFY(stopped.wait(5000));
        QCOMPARE(fired.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestRepeatSender)
#include "tst_repeatsender.moc"
