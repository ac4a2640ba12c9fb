#include "core/repeatsender.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using std::chrono::milliseconds;

// The repeat timer on a real event loop. Timing is only bounded loosely:
// the period error itself is measured by the benchmark.
class TestRepeatSender : public QObject
{
    Q_OBJECT

private slots:
    // The count is fired exactly, then it stops by itself; a handler may
    // stop it earlier.
    void count_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stopInHandlerAt");
        QTest::addColumn<int>("fired");
        QTest::newRow("count 5") << 5 << 0 << 5;
        QTest::newRow("count 1") << 1 << 0 << 1;
        QTest::newRow("stopped by the 3rd firing") << 0 << 3 << 3;
        QTest::newRow("stopped by the last firing") << 4 << 4 << 4;
    }
    void count()
    {
        QFETCH(int, count);
        QFETCH(int, stopInHandlerAt);
        QFETCH(int, fired);
        TRepeatSender sender;
        int firings = 0;
        connect(&sender, &TRepeatSender::fired, this, [&] {
            if (++firings == stopInHandlerAt)
                sender.stop();
        });
        QSignalSpy stopped(&sender, &TRepeatSender::stopped);
        sender.start(milliseconds(10), count);
        QVERIFY(sender.isRunning());
        QVERIFY(stopped.wait(5000));
        QTest::qWait(50);
        QCOMPARE(firings, fired);
        QCOMPARE(sender.firedCount(), fired);
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!sender.isRunning());
    }

    // Firings missed while the event loop was held up are made up, so the
    // count over a while stays that of the period; after a gap beyond the
    // catch-up limit they are skipped.
    void stalls_data()
    {
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<bool>("madeUp");
        QTest::newRow("short stall") << 200 << true;
        QTest::newRow("beyond the limit")
            << int(TRepeatSender::CatchUpLimit.count()) + 300 << false;
    }
    void stalls()
    {
        QFETCH(int, stallMs);
        QFETCH(bool, madeUp);
        TRepeatSender sender;
        QElapsedTimer clock;
        qint64 lastFiring = 0;
        int firings = 0;
        connect(&sender, &TRepeatSender::fired, this, [&] {
            lastFiring = clock.elapsed();
            if (++firings == 3)
                QThread::msleep(ulong(stallMs));
        });
        clock.start();
        sender.start(milliseconds(10));
        QTest::qWait(stallMs + 300);
        sender.stop();
        // Periods up to the last firing: the firing at 0 ms is the first.
        const qint64 periods = lastFiring / 10 + 1;
        const QString figures =
            QStringLiteral("%1 firings in %2 periods").arg(firings).arg(periods);
        if (madeUp)
            QVERIFY2(firings >= periods - 8, qPrintable(figures));
        else
            QVERIFY2(firings <= periods - stallMs / 20, qPrintable(figures));
    }

    void periodIsKeptWithinLimits()
    {
        TRepeatSender sender;
        sender.start(milliseconds(1));
        QCOMPARE(sender.period(), TRepeatSender::ShortestPeriod);
        sender.start(std::chrono::hours(2));
        QCOMPARE(sender.period(), TRepeatSender::LongestPeriod);
        sender.stop();
        QSignalSpy stopped(&sender, &TRepeatSender::stopped);
        sender.stop();
        QCOMPARE(stopped.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRepeatSender)
#include "tst_repeatsender.moc"
