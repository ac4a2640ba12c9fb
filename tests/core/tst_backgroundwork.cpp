#include "core/apperror.h"
#include "core/backgroundwork.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

// Work on a thread of its own, heard on the owner's thread.
class TestBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    // What the work posts runs on the owner's thread in the order posted,
    // before finished(); an AppError ends it with its message.
    void postsArriveInOrderThenTheEnd_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("runs to its end") << false;
        QTest::newRow("throws") << true;
    }
    void postsArriveInOrderThenTheEnd()
    {
        QFETCH(bool, fails);
        TBackgroundWork work;
        QStringList heard;
        QThread *owner = QThread::currentThread();
        bool allOnOwner = true;
        connect(&work, &TBackgroundWork::finished, this,
                [&](const QString &error) { heard << u"finished "_s + error; });
        work.Start(3, [&, fails](TBackgroundWork::Run &run) {
            for (int i = 1; i <= 3; ++i)
                run.postInTurn([&, i] {
                    allOnOwner = allOnOwner && QThread::currentThread() == owner;
                    heard << QString::number(i);
                });
            if (fails)
                throw AppError(u"Cannot read \"x\"."_s);
        });
        QVERIFY(work.isRunning());
        QTRY_VERIFY(!work.isRunning());
        QVERIFY(allOnOwner);
        QCOMPARE(heard, (QStringList{u"1"_s, u"2"_s, u"3"_s,
                                     fails ? u"finished Cannot read \"x\"."_s : u"finished "_s}));
    }

    // Work that produces faster than the owner takes waits: no more than
    // MaxWaitingPosts wait to run, and a stop frees it.
    void postsInTurnAreBounded()
    {
        TBackgroundWork work;
        std::atomic<int> posted = 0;
        work.Start(0, [&](TBackgroundWork::Run &run) {
            while (run.postInTurn([] {}))
                ++posted;
        });
        // The owner takes nothing while it sleeps.
        for (int waited = 0; waited < 5000 && posted < TBackgroundWork::MaxWaitingPosts; ++waited)
            QThread::msleep(1);
        QThread::msleep(50);
        QCOMPARE(posted.load(), int(TBackgroundWork::MaxWaitingPosts));
        QCoreApplication::processEvents();
        QTRY_VERIFY(posted.load() > int(TBackgroundWork::MaxWaitingPosts));
        QSignalSpy finished(&work, &TBackgroundWork::finished);
        work.Stop();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.front().front().toString(), QString());
    }

    // Progress is passed on at a bounded rate, and always at the total.
    void progressIsSparingAndReachesTheTotal()
    {
        TBackgroundWork work;
        QList<qint64> reported;
        connect(&work, &TBackgroundWork::progressed, this,
                [&](qint64 done, qint64 total) { reported << done << total; });
        work.Start(100'000, [](TBackgroundWork::Run &run) {
            for (qint64 done = 0; done <= 100'000; ++done)
                run.progress(done);
        });
        QTRY_VERIFY(!work.isRunning());
        QVERIFY(reported.size() <= 2 * 10);
        QCOMPARE(reported.mid(reported.size() - 2), (QList<qint64>{100'000, 100'000}));
    }

    // Destroying the object stops the work and waits for it.
    void destroyingStopsTheWork()
    {
        std::atomic<bool> ended = false;
        {
            TBackgroundWork work;
            work.Start(0, [&](TBackgroundWork::Run &run) {
                while (!run.isStopped())
                    QThread::msleep(1);
                ended = true;
            });
        }
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
