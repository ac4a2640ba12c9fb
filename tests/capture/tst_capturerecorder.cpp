#include "capture/capturerecorder.h"
#include "capture/recordingfile.h"
#include "capturerows.h"
#include "core/apperror.h"
#include "filesizelimit.h"

#include <QFile>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <pugixml.hpp>

using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines of 10 bytes with CR, numbered so that every one differs.
QByteArray numberedLines(int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i)
        bytes += QByteArray::number(i).rightJustified(9, '0') + '\r';
    return bytes;
}

// A splitter whose every batch is captured and recorded.
struct RecordedSplitter
{
    CapturingSplitter splitter;
    TCaptureRecorder recorder;

    void ProcessData(QByteArrayView data, Direction direction, bool force)
    {
        recorder.Append(splitter.ProcessData(data, direction, force));
    }
    void ProcessData(QByteArrayView data, Direction direction, bool force, qint64 time)
    {
        recorder.Append(splitter.ProcessData(data, direction, force, time));
    }
};

} // namespace

class TestCaptureRecorder : public QObject
{
    Q_OBJECT

private slots:
    // A stopped recording is byte for byte what saving the same capture
    // writes; an existing file is begun anew.
    void aStoppedRecordingIsTheSavedCapture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec.xml"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();

        RecordedSplitter recorded;
        recorded.recorder.Start(path);
        recorded.ProcessData(numberedLines(0, 500), Direction::Rx, false, 1'797'110'043'517);
        recorded.ProcessData("AT\r", Direction::Tx, true);
        recorded.ProcessData(QByteArray::fromHex("2A610008010223148107AA0D"), Direction::Rx, false,
                             Datagram::NoTime);
        recorded.recorder.Stop();

        const QString saved = dir.filePath(u"saved.xml"_s);
        recorded.splitter.capture().SaveToFile(saved);
        QCOMPARE(fileBytes(path), fileBytes(saved));
        QCOMPARE(recorded.recorder.fileSize(), QFileInfo(path).size());
    }

    // An opened file's datagrams are no traffic of this run: a batch of
    // them is left out, and the live batches around it are recorded whole.
    void loadedBatchesAreNotRecorded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec.xml"_s);
        TCaptureRecorder recorder;
        recorder.Start(path);
        DatagramBatchBuilder cut;
        const auto batch = [&cut](const QList<QByteArray> &lines, DatagramBatch::Origin origin) {
            for (const QByteArray &line : lines)
                cut.append(Direction::Rx, line, true, Datagram::NoTime);
            return cut.take(origin);
        };
        recorder.Append(batch({"LIVE 1\r", "LIVE 2\r"}, DatagramBatch::Origin::Live));
        recorder.Append(batch({"FILE 1\r"}, DatagramBatch::Origin::Loaded));
        recorder.Append(batch({"LIVE 3\r"}, DatagramBatch::Origin::Live));
        recorder.Stop();

        QStringList live;
        for (const char *line : {"LIVE 1\r", "LIVE 2\r", "LIVE 3\r"})
            live << DatagramRow(Datagram{Direction::Rx, line, true, Datagram::NoTime});
        QCOMPARE(OpenedRows(path), live);
    }

    // Raw bytes handed to the recorder are cut on its writing thread as the
    // splitter cuts them, however they are split, each datagram stamped with
    // the time of the hand-over that completed it; the end of the traffic
    // makes what waits a datagram of its own.
    void rawTrafficIsCutAsTheSplitterCutsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec.xml"_s);
        const QByteArray frame = QByteArray::fromHex("2A610008010223148107AA0D");
        const QByteArray badFrame = QByteArray::fromHex("2A610008010223148107AB0D");
        const QByteArray traffic =
            numberedLines(0, 300) + frame + badFrame + "+025.3C\r" + frame + "half a li";
        CapturingSplitter splitter;
        TCaptureRecorder recorder;
        recorder.Start(path);
        qint64 time = 1'797'110'043'517;
        for (qsizetype at = 0, step = 1; at < traffic.size(); at += step, step = step * 3 % 1031) {
            const QByteArrayView chunk =
                QByteArrayView(traffic).sliced(at).first(std::min(step, traffic.size() - at));
            splitter.ProcessData(chunk, Direction::Rx, false, time);
            recorder.AppendTraffic(chunk, Direction::Rx, time);
            time += 7;
        }
        splitter.ProcessData({}, Direction::Rx, true, time);
        recorder.EndTraffic(Direction::Rx, time);
        recorder.EndTraffic(Direction::Rx, time + 1);
        recorder.Stop();

        const QString saved = dir.filePath(u"saved.xml"_s);
        splitter.capture().SaveToFile(saved);
        QCOMPARE(fileBytes(path), fileBytes(saved));
        QCOMPARE(recorder.datagramCount(), splitter.datagrams().size());
        QCOMPARE(recorder.invalidCount(), 2u);
    }

    // Stopped in the background, the recorder takes nothing more at once
    // and tells when the file is complete; a recording started right after
    // it completes the first file and begins its own.
    void aRecordingStoppedInTheBackgroundIsCompleted()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(u"first.xml"_s);
        const QString second = dir.filePath(u"second.xml"_s);
        RecordedSplitter recorded;
        QSignalSpy stopped(&recorded.recorder, &TCaptureRecorder::stopped);

        recorded.recorder.Start(first);
        recorded.ProcessData(numberedLines(0, 2000), Direction::Rx, false);
        const QStringList firstRows = CaptureRows(recorded.splitter.datagrams());
        recorded.recorder.StopInBackground();
        QVERIFY(!recorded.recorder.isRecording());
        recorded.ProcessData(numberedLines(2000, 1), Direction::Rx, false);
        QVERIFY(stopped.wait());
        QCOMPARE(OpenedRows(first), firstRows);

        recorded.recorder.Start(first);
        recorded.ProcessData(numberedLines(3000, 5), Direction::Rx, false);
        recorded.recorder.StopInBackground();
        recorded.recorder.Start(second);
        QCOMPARE(OpenedRows(first).size(), 5);
        recorded.ProcessData(numberedLines(4000, 3), Direction::Rx, false);
        recorded.recorder.Stop();
        QCOMPARE(OpenedRows(second).size(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(stopped.size(), 1);
    }

    // Each test of a file's form runs for both forms, told by the suffix.
    static void forms()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xml") << u"xml"_s;
        QTest::newRow("pcapng") << u"pcapng"_s;
    }

    // While recording goes on, the file opens whole with what was written.
    void theFileOpensWhileRecording_data() { forms(); }
    void theFileOpensWhileRecording()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec."_s + suffix);
        RecordedSplitter recorded;
        recorded.recorder.Start(path);
        QCOMPARE(OpenedRows(path), QStringList());
        recorded.ProcessData(numberedLines(0, 3), Direction::Rx, false);
        QTRY_COMPARE(OpenedRows(path).size(), 3);
        qsizetype dropped = -1;
        OpenedRows(path, &dropped);
        QCOMPARE(dropped, 0);
    }

    // With a limit, parts are closed and numbered on from the highest
    // number in the folder; none passes the limit, and together they hold
    // every datagram in order.
    void rotationKeepsEveryDatagramWithinTheLimit_data() { forms(); }
    void rotationKeepsEveryDatagramWithinTheLimit()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec."_s + suffix);
        QFile older(dir.filePath(u"rec.4."_s + suffix));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.close();
        const qint64 limit = 2000;

        RecordedSplitter recorded;
        QSignalSpy rotated(&recorded.recorder, &TCaptureRecorder::rotated);
        recorded.recorder.Start(path, limit);
        recorded.ProcessData(numberedLines(0, 60), Direction::Rx, false, 1'797'110'043'517);
        recorded.recorder.Stop();
        QCoreApplication::processEvents();

        QStringList rows;
        int part = 5;
        for (; QFileInfo::exists(TRecordingFile::PartName(path, part)); ++part) {
            const QString name = TRecordingFile::PartName(path, part);
            QVERIFY2(QFileInfo(name).size() <= limit, qPrintable(name));
            rows += OpenedRows(name);
        }
        QVERIFY(part > 6);
        QCOMPARE(rotated.size(), part - 5);
        QCOMPARE(rotated.last().first().toString(), TRecordingFile::PartName(path, part - 1));
        rows += OpenedRows(path);
        QCOMPARE(rows, CaptureRows(recorded.splitter.datagrams()));
        QCOMPARE(fileBytes(dir.filePath(u"rec.4."_s + suffix)), QByteArray());
    }

    void partNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("part");
        QTest::newRow("xml") << u"/d/rec.xml"_s << u"/d/rec.3.xml"_s;
        QTest::newRow("dots in the name") << u"/d/a.b.xml"_s << u"/d/a.b.3.xml"_s;
        QTest::newRow("no suffix") << u"/d/rec"_s << u"/d/rec.3"_s;
    }
    void partNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, part);
        QCOMPARE(TRecordingFile::PartName(fileName, 3), part);
    }

    void aFileThatCannotBeCreatedIsAnError()
    {
        TCaptureRecorder recorder;
        QVERIFY_THROWS_EXCEPTION(AppError, recorder.Start(u"/dev/full"_s));
        QVERIFY_THROWS_EXCEPTION(AppError, recorder.Start(u"/nonexistent/folder/rec.xml"_s));
        QVERIFY(!recorder.isRecording());
    }

    // A second recording of a file being recorded is refused, in this
    // program or another, and the first goes on; once it ends, the file
    // may be recorded again.
    void aFileBeingRecordedIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec.xml"_s);
        RecordedSplitter first;
        first.recorder.Start(path);
        first.ProcessData(numberedLines(0, 3), Direction::Rx, false);

        TCaptureRecorder second;
        try {
            second.Start(path);
            QFAIL("the second recording started");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains(path) && error.message().contains(u"Another"_s),
                     qPrintable(error.message()));
        }
        QVERIFY(!second.isRecording());
        first.recorder.Stop();
        QCOMPARE(OpenedRows(path).size(), 3);

        second.Start(path);
        QVERIFY(second.isRecording());
        second.Stop();
    }

    // A disk that fills up stops recording with the reason; what was
    // written before stays a whole file.
    void aFullDiskStopsRecordingAndTellsWhy_data() { forms(); }
    void aFullDiskStopsRecordingAndTellsWhy()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rec."_s + suffix);
        RecordedSplitter recorded;
        QSignalSpy failed(&recorded.recorder, &TCaptureRecorder::failed);
        {
            const FileSizeLimit limit(4096);
            recorded.recorder.Start(path);
            recorded.ProcessData(numberedLines(0, 20), Direction::Rx, false);
            QTRY_COMPARE(OpenedRows(path).size(), 20);
            recorded.ProcessData(numberedLines(20, 200), Direction::Rx, false);
            QVERIFY(failed.wait(5000));
        }
        QVERIFY(!recorded.recorder.isRecording());
        QVERIFY2(failed.first().first().toString().contains(path),
                 qPrintable(failed.first().first().toString()));
        // Whole: nothing of a cut datagram is left to leave out.
        qsizetype dropped = -1;
        QVERIFY(OpenedRows(path, &dropped).size() >= 20);
        QCOMPARE(dropped, 0);
        if (suffix == u"xml"_s) {
            // Whole for any XML reader: the cut element is gone, the root closed.
            QVERIFY(fileBytes(path).endsWith("</datagram></data>\r\n"));
            pugi::xml_document document;
            QVERIFY(document.load_file(QFile::encodeName(path).constData()));
        }
        recorded.ProcessData(numberedLines(300, 1), Direction::Rx, false);
        recorded.recorder.Stop();
        QCOMPARE(OpenedRows(path).constFirst(),
                 CaptureRows(recorded.splitter.datagrams()).constFirst());
    }
};

QTEST_GUILESS_MAIN(TestCaptureRecorder)
#include "tst_capturerecorder.moc"
