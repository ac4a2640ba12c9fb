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

    // A stalled event loop does not cause a burst of make-up firings.
    void missedFiringsAreSkipped()
    {
        TRepeatSender sender;
        int firings = 0;
        connect(&sender, &TRepeatSender::fired, this, [&] {
            if (++firings == 3)
                QThread::msleep(100);
        });
        QElapsedTimer clock;
        clock.start();
        sender.start(milliseconds(10));
        QTest::qWait(300);
        sender.stop();
        const qint64 periods = clock.elapsed() / 10;
        // Making up for the stall would have fired about once per period.
        QVERIFY2(firings <= periods - 5,
                 qPrintable(QStringLiteral("%1 firings in %2 periods").arg(firings).arg(periods)));
        QVERIFY(firings >= 3);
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
