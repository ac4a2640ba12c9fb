/*
 * Checks how a capture built by CapturingSplitter is saved, cleared, restarted and held. Each test
 * feeds bytes to ProcessData with a direction, a forced flag and an optional time, then works on
 * splitter.capture() or on a separate TCapture. A saved file is read back whole with fileBytes and
 * compared byte for byte with the expected XML. Progress and stopping in SaveToFile go through a
 * CaptureWriteProgress, which pairs a callback of (written, count) with a stop token.
 */
#include "capture/capture.h"
#include "capturerows.h"
#include "capturingsplitter.h"
#include "core/apperror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The worked example frame: 2A 61 00 08 01 02 23 14 81 07 AA 0D.
const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

// The result is empty when the file cannot be opened, so a missing file fails every comparison
// against a non-empty expectation.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void saveToFileWritesTheFileForm()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data.xml"_s);
        CapturingSplitter splitter;
        const qint64 time = 1'797'110'043'517; // 2026-12-12T21:14:03.517Z
        splitter.ProcessData(Frame, Direction::Rx, false, time);
        // This datagram is given a time 1000 ms after the first one, and the expected file shows
        // it exactly one second later.
        splitter.ProcessData("HELLO\r", Direction::Tx, false, time + 1000);
        // This frame differs from Frame only in its next-to-last byte. It is saved with
        // valid="False", and because it has NoTime it gets no time attribute at all.
        splitter.ProcessData(QByteArray::fromHex("2a610008010223148107ab0d"), Direction::Rx, false,
                             Datagram::NoTime);
        // The expected file has no element for these bytes, so bytes that have not yet been cut
        // into a datagram are not saved.
        splitter.ProcessData("pending", Direction::Tx, false);
        splitter.capture().SaveToFile(path);

        QCOMPARE(fileBytes(path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>"
                            "<datagram direction=\"Rx\" data=\"2A610008010223148107AA0D\" "
                            "valid=\"True\" time=\"2026-12-12T21:14:03.517Z\"></datagram>"
                            "<datagram direction=\"Tx\" data=\"48454C4C4F0D\" "
                            "valid=\"True\" time=\"2026-12-12T21:14:04.517Z\"></datagram>"
                            "<datagram direction=\"Rx\" data=\"2A610008010223148107AB0D\" "
                            "valid=\"False\"></datagram></data>\r\n"));
    }

    // Saving writes what was captured since the last Clear() or Restart();
    // what comes after it is captured as before.
    void saveWritesOnlyWhatCameAfterClearOrRestart_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("clear") << false;
        QTest::newRow("restart") << true;
    }
    // Runs once for each row. In both rows the first save must be an empty root, and the second
    // save must hold only the datagram handed over after the reset.
    void saveWritesOnlyWhatCameAfterClearOrRestart()
    {
        QFETCH(bool, restart);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data.xml"_s);
        CapturingSplitter splitter;
        splitter.ProcessData(Frame, Direction::Rx, false);
        if (restart)
            splitter.capture().Restart();
        else
            splitter.capture().Clear();
        splitter.capture().SaveToFile(path);
        QCOMPARE(fileBytes(path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data></data>\r\n"));

        splitter.ProcessData("HELLO\r", Direction::Tx, false, Datagram::NoTime);
        splitter.capture().SaveToFile(path);
        QCOMPARE(fileBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>"
                                             "<datagram direction=\"Tx\" data=\"48454C4C4F0D\" "
                                             "valid=\"True\"></datagram></data>\r\n"));
    }

    void saveFailureThrowsAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        CapturingSplitter splitter;
        splitter.ProcessData(Frame, Direction::Rx, false);
        const TCapture &capture = splitter.capture();
        // The folder does not exist, so the save throws before it writes anything.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 capture.SaveToFile(dir.filePath(u"no/such/dir/x.xml"_s)));

        // A folder that cannot take the temporary file leaves the old one.
        const QString path = dir.filePath(u"kept.xml"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Removing write rights on the folder keeps any new file, the temporary one included, from
        // being created there.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        // When a write still succeeds, for example for a superuser, the folder rights test
        // nothing, so the case is skipped.
        if (QFile(dir.filePath(u"probe"_s)).open(QIODevice::WriteOnly))
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY_THROWS_EXCEPTION(AppError, capture.SaveToFile(path));
        // Write rights come back so that QTemporaryDir can delete the folder's contents when it is
        // destroyed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }

    // A stopped save leaves the old file; a whole one reports up to the
    // last datagram.
    void aStoppedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kept.xml"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        CapturingSplitter splitter;
        // With 10,000 datagrams the save makes many progress calls, so a stop can land partway
        // through.
        for (int i = 0; i < 10'000; ++i)
            splitter.ProcessData(Frame, Direction::Rx, false);

        std::stop_source stop;
        quint64 lastWritten = 0;
        // Stops at the first call that reports any written datagram. SaveToFile then returns
        // false.
        const CaptureWriteProgress stopping{[&](quint64 written, quint64) {
                                                lastWritten = written;
                                                if (written > 0)
                                                    stop.request_stop();
                                            },
                                            stop.get_token()};
        QVERIFY(!splitter.capture().SaveToFile(path, stopping));
        // Shows the stop took effect after the save had started and before it reached the end.
        QVERIFY(lastWritten > 0 && lastWritten < 10'000);
        QCOMPARE(fileBytes(path), QByteArray("old"));

        quint64 total = 0;
        // Given an empty stop token, this save cannot be stopped. Its last call must report 10,000
        // of 10,000.
        const CaptureWriteProgress following{[&](quint64 written, quint64 count) {
                                                 lastWritten = written;
                                                 total = count;
                                             },
                                             {}};
        QVERIFY(splitter.capture().SaveToFile(path, following));
        QCOMPARE(lastWritten, 10'000u);
        QCOMPARE(total, 10'000u);
    }

    // Held live batches wait in order until the last hold ends; loaded
    // ones and a clear pass at once.
    void heldLiveBatchesFollowInOrder()
    {
        CapturingSplitter splitter;
        TCapture capture;
        // Two holds need two releases before live batches pass.
        capture.HoldLive();
        capture.HoldLive();
        // ProcessData returns the batch it cut, and here it goes into a separate TCapture.
        capture.Append(splitter.ProcessData("FIRST\r", Direction::Rx, false));
        DatagramBatchBuilder loaded;
        loaded.append(Direction::Rx, Frame, true, Datagram::NoTime);
        // The loaded batch skips the queue of held live batches, so it is the only row visible
        // while the holds last.
        capture.Append(loaded.take(DatagramBatch::Origin::Loaded));
        capture.Append(splitter.ProcessData("SECOND\r", Direction::Tx, false));
        QCOMPARE(CaptureRows(capture.datagrams()),
                 QStringList{"Rx " + Frame.toHex().toUpper() + " valid"});
        capture.ReleaseLive();
        // One release of two still holds, so nothing more arrives.
        QCOMPARE(capture.datagrams().size(), 1u);
        capture.ReleaseLive();
        // After the last release the held live batches follow the loaded one, in the order in
        // which they were appended.
        QCOMPARE(CaptureRows(capture.datagrams()),
                 (QStringList{"Rx " + Frame.toHex().toUpper() + " valid",
                              u"Rx 46495253540D valid"_s, u"Tx 5345434F4E440D valid"_s}));

        capture.HoldLive();
        capture.Append(splitter.ProcessData("GONE\r", Direction::Rx, false));
        // A clear made during a hold also drops the held batches, so the release brings nothing.
        capture.Clear();
        capture.ReleaseLive();
        QVERIFY(capture.datagrams().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
