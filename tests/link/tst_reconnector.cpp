#include "link/reconnector.h"

#include "core/manualclock.h"
#include "link/scopedenvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// When the reconnector says to try a lost link again, on a clock the test
// moves: the real pauses of seconds are run through without waiting. The
// session's own trying is tested end to end with real links.
class TestReconnector : public QObject
{
    Q_OBJECT

    static constexpr std::chrono::nanoseconds Tick = 1ns;

private slots:
    // Each failure waits the next pause, the last one over and over; the
    // attempt comes when the pause is over, not a tick before.
    void pausesGrowUpToTheLast()
    {
        ManualClock clock;
        TReconnector reconnector(clock);
        QSignalSpy due(&reconnector, &TReconnector::attemptDue);
        const QList<int> seconds = {1, 2, 4, 8, 16, 30, 30};
        for (int failure = 0; failure < seconds.size(); ++failure) {
            const std::chrono::seconds pause(seconds.at(failure));
            QCOMPARE(reconnector.pauseAfter(failure), pause);
            reconnector.scheduleAttempt();
            QVERIFY(reconnector.isActive());
            clock.advance(pause - Tick);
            QCOMPARE(due.size(), failure);
            clock.advance(Tick);
            QCOMPARE(due.size(), failure + 1);
        }
    }

    // A loss reported twice (its end and its error) makes one attempt: the
    // second request is told the same time and moves nothing.
    void aRequestWhileWaitingKeepsTheWait()
    {
        ManualClock clock;
        TReconnector reconnector(clock);
        QSignalSpy due(&reconnector, &TReconnector::attemptDue);
        const QDateTime first = reconnector.scheduleAttempt();
        clock.advance(600ms);
        QCOMPARE(reconnector.scheduleAttempt(), first);
        clock.advance(400ms);
        QCOMPARE(due.size(), 1);
        // The next failure waits the second pause.
        reconnector.scheduleAttempt();
        clock.advance(2s - Tick);
        QCOMPARE(due.size(), 1);
        clock.advance(Tick);
        QCOMPARE(due.size(), 2);
    }

    // Stopping drops the attempt waited for, and the next loss starts from
    // the shortest pause again; the unit scales every pause.
    void stopStartsThePausesAgain()
    {
        ManualClock clock;
        TReconnector reconnector(clock);
        reconnector.setPauseUnit(100ms);
        QSignalSpy due(&reconnector, &TReconnector::attemptDue);
        reconnector.scheduleAttempt();
        clock.advance(100ms);
        reconnector.scheduleAttempt();
        clock.advance(100ms);
        reconnector.stop();
        QVERIFY(!reconnector.isActive());
        clock.advance(1h);
        QCOMPARE(due.size(), 1);

        reconnector.scheduleAttempt();
        clock.advance(100ms);
        QCOMPARE(due.size(), 2);
    }

    // A device whose path nothing in the watched folders announces is found
    // by the poll, within a poll's time of appearing; after stop() it is no
    // longer looked for.
    void aDeviceIsLookedForEverySecond()
    {
        QTemporaryDir mapping;
        QTemporaryDir devices;
        const ScopedEnvironment folder("TARVEL_COM_DIR", QFile::encodeName(mapping.path()));
        const QString device = devices.filePath("ttyTEST");
        QFile entry(mapping.filePath("COM150"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(QFile::encodeName(device));
        entry.close();

        ManualClock clock;
        TReconnector reconnector(clock);
        QSignalSpy back(&reconnector, &TReconnector::deviceMayBeBack);
        reconnector.waitForDevice(150);
        QVERIFY(reconnector.isActive());
        clock.advance(5s);
        QVERIFY(back.isEmpty());

        QFile node(device);
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        clock.advance(1s - Tick);
        QVERIFY(back.isEmpty());
        clock.advance(Tick);
        QCOMPARE(back.size(), 1);
        clock.advance(2s);
        QCOMPARE(back.size(), 3);

        reconnector.stop();
        clock.advance(5s);
        QCOMPARE(back.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestReconnector)
#include "tst_reconnector.moc"
