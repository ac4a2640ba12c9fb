/*
 * Checks TCaptureFileReader, which reads a saved capture file and hands its datagrams over. It can
 * hand them one at a time to a callback of (bytes, direction, time) or in CaptureFileBatch
 * batches, and it can take a progress callback in bytes read, a reporting interval and a stop
 * token. CapturingSplitter::Load passes a reader's datagrams through the splitter, which cuts them
 * again and works out their validity afresh. Helpers build frames, files with numbered datagrams
 * and hand-over steps. The tests cover round trips, times, hand-written layouts, errors, damaged
 * tails, the rate of progress, batch bounds and stops asked for from the sink, the progress
 * callback or another thread.
 */
#include "capture/capturefilebatch.h"
#include "capture/capturefilereader.h"
#include "capturerows.h"
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/frame97.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <semaphore>
#include <stop_token>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A correct format-97 frame with the given address, signature, instruction
// and data.
QByteArray frame(const QByteArray &body)
{
    // Worked example: FrameB's four-byte body gets a length byte of 6. The checksum is taken over
    // every byte appended before it, the prefix included.
    QByteArray f;
    f.append(Frame97::Prefix);
    f.append(char(Frame97::Format));
    f.append(char(0));
    f.append(char(body.size() + 2));
    f.append(body);
    f.append(char(FrameChecksum(f)));
    f.append(char(Frame97::CarriageReturn));
    return f;
}

// Frame is the same worked example as the one used in tst_capture.
const QByteArray FrameA = QByteArray::fromHex("2A610008010223148107AA0D");
const QByteArray FrameB = frame(QByteArray::fromHex("05060708"));

QString hex(const QByteArray &bytes)
{
    return BytesToHex(bytes);
}

// A hand-over written as "Rx:hex" or "Tx:hex", with "!" after the direction
// for a forced one, as the send line makes them.
void handOver(CapturingSplitter &splitter, const QString &step)
{
    // The direction is read from the text before the colon. "Rx!" or "Tx!" sets the forced flag,
    // and everything after the colon is hex.
    const qsizetype colon = step.indexOf(u':');
    const QStringView head = QStringView(step).first(colon);
    splitter.ProcessData(HexToBytes(QStringView(step).sliced(colon + 1)),
                         head.startsWith(u"Rx") ? Direction::Rx : Direction::Tx,
                         head.endsWith(u'!'));
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    QString path = dir.filePath(u"capture.xml"_s);
    QFile file(path);
    // qFatal ends the whole test run, because no case can go on without its file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        qFatal("cannot write the test file");
    return path;
}

// A capture file as the program writes it, of `count` Rx datagrams of
// `size` bytes, each beginning with its number in four bytes.
QByteArray numberedCapture(int count, int size = 4)
{
    // The header and layout match what SaveToFile writes in tst_capture.
    QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
    // Each byte is two hex characters, so the padding adds size - 4 bytes after the four-byte
    // number. Example: size 10,000 gives 19,992 'E' characters plus 8 digits, which is 20,000 hex
    // characters, or 10,000 bytes.
    const QByteArray padding(2 * (size - 4), 'E');
    for (int i = 0; i < count; ++i)
        content += "<datagram direction=\"Rx\" data=\"" +
                   QByteArray::number(i, 16).rightJustified(8, '0') + padding +
                   "\" valid=\"False\" time=\"2026-12-12T21:14:03.517Z\"></datagram>";
    return content + "</data>\r\n";
}

qint64 datagramNumber(QByteArrayView data)
{
    // Reads the first four bytes back as a big-endian number. Example: datagram 255 is written as
    // "000000ff" and reads back as 255.
    return data.first(4).toByteArray().toHex().toLongLong(nullptr, 16);
}

} // namespace

class TestCaptureFileReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A capture saved and opened again: datagrams cut by the rules come back
    // alike; forced ones are cut again, so their bytes may wait or join the
    // next datagram of their direction, and their validity is worked out
    // afresh.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("pendingTx");

        // FrameB is split across two hand-overs, yet it is saved and loaded back as one whole
        // frame.
        QTest::newRow("two Rx frames and a HELLO line")
            << QStringList{"Rx:" + hex(FrameA + FrameB.first(5)), "Rx:" + hex(FrameB.sliced(5)),
                           "Tx:" + hex("HELLO\r")}
            << QStringList{"Rx " + hex(FrameA) + " valid", "Rx " + hex(FrameB) + " valid",
                           "Tx " + hex("HELLO\r") + " valid"}
            << QString();
        // A forced line is saved as its own datagram. Cut again on loading, it stays pending in Tx
        // and does not become a datagram.
        QTest::newRow("a short line stays pending")
            << QStringList{"Rx:" + hex(FrameA), "Tx!:" + hex("AT\r")}
            << QStringList{"Rx " + hex(FrameA) + " valid"} << hex("AT\r");
        // The forced 41 42 is saved alone. On loading it waits and joins the Tx datagram that
        // comes after the Rx frame.
        QTest::newRow("a forced 41 42 joins the next Tx datagram")
            << QStringList{"Tx!:4142", "Rx:" + hex(FrameA), "Tx!:" + hex("HELLO\r")}
            << QStringList{"Rx " + hex(FrameA) + " valid", "Tx " + hex("ABHELLO\r") + " valid"}
            << QString();
        QTest::newRow("a forced 41 42 at the end waits")
            << QStringList{"Rx:" + hex(FrameA), "Tx!:4142"}
            << QStringList{"Rx " + hex(FrameA) + " valid"} << u"4142"_s;
    }
    // Saves a capture built from the steps, opens it in a fresh splitter and compares the
    // datagrams and the pending bytes of each direction.
    void roundTrip()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, loaded);
        QFETCH(QString, pendingTx);

        CapturingSplitter original;
        for (const QString &step : steps)
            handOver(original, step);
        const QString path = m_dir.filePath(u"roundtrip.xml"_s);
        original.capture().SaveToFile(path);

        CapturingSplitter opened;
        const TCaptureFileReader reader(path);
        // Load counts the datagrams of the file, not the ones cut again. In the "joins" row the
        // file has three datagrams while only two rows are loaded.
        QCOMPARE(opened.Load(reader), qsizetype(original.datagrams().size()));
        QCOMPARE(CaptureRows(opened.datagrams()), loaded);
        QCOMPARE(BytesToHex(opened.pending(Direction::Tx)), pendingTx);
        // No row leaves Rx bytes pending.
        QVERIFY(opened.pending(Direction::Rx).isEmpty());
    }

    // Times survive a save and an open; a datagram cut again from two file
    // datagrams takes the time of the one that completed it; a datagram
    // with no or an unreadable time gets none.
    void timesSurviveSaveAndOpen()
    {
        const qint64 t = 1'797'110'043'517;
        CapturingSplitter original;
        original.ProcessData(FrameA, Direction::Rx, false, t);
        // A NoTime datagram is saved without a time and must come back without one.
        original.ProcessData(FrameB, Direction::Tx, false, Datagram::NoTime);
        original.ProcessData("HELLO\r", Direction::Rx, false, t + 1);
        const QString path = m_dir.filePath(u"times.xml"_s);
        original.capture().SaveToFile(path);
        CapturingSplitter opened;
        opened.Load(TCaptureFileReader(path));
        QCOMPARE(opened.datagrams().size(), 3u);
        QCOMPARE(opened.datagrams().at(0).time, t);
        QVERIFY(!opened.datagrams().at(1).hasTime());
        QCOMPARE(opened.datagrams().at(2).time, t + 1);

        const QByteArray a = FrameA.toHex().toUpper();
        // FrameA is split after its first four bytes into two Rx file datagrams. The second one's
        // time is 483 ms after t.
        const QByteArray split = "<data><datagram direction=\"Rx\" data=\"" + a.left(8) +
                                 "\" time=\"2026-12-12T21:14:03.517Z\"/>"
                                 "<datagram direction=\"Rx\" data=\"" +
                                 a.mid(8) +
                                 "\" time=\"2026-12-12T21:14:04.000Z\"/>"
                                 "<datagram direction=\"Tx\" data=\"" +
                                 a + "\" time=\"yesterday\"/><datagram direction=\"Tx\" data=\"" +
                                 a + "\"/></data>";
        CapturingSplitter recut;
        recut.Load(TCaptureFileReader(writeFile(m_dir, split)));
        QCOMPARE(recut.datagrams().size(), 3u);
        // The recut frame takes the time of the file datagram that completed it, t + 483, not the
        // time of the first part.
        QCOMPARE(recut.datagrams().at(0).time, t + 483);
        // One Tx datagram has an unreadable time and the other has no time attribute. Both load
        // without a time.
        QVERIFY(!recut.datagrams().at(1).hasTime());
        QVERIFY(!recut.datagrams().at(2).hasTime());
    }

    // Files written by hand: what is loaded, how many datagrams are handed
    // over, and the gauge's length and end: the bytes of the file.
    void fileContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<qsizetype>("steps");

        const QByteArray a = FrameA.toHex().toUpper(), b = FrameB.toHex().toUpper();
        const auto row = [](const char *direction, const QByteArray &bytes, bool valid) {
            return u"%1 %2 %3"_s.arg(QLatin1StringView(direction), BytesToHex(bytes),
                                     valid ? u"valid"_s : u"invalid"_s);
        };

        // Only the exact strings "Rx" and "Tx" are accepted. Other case, a leading space, an empty
        // direction or a missing one is skipped and not counted as a step.
        QTest::newRow("directions other than Rx and Tx are skipped")
            << "<data><datagram direction=\"rx\" data=\"" + a +
                   "\"/><datagram direction=\"RX\" data=\"" + a +
                   "\"/><datagram direction=\" Rx\" data=\"" + a + "\"/><datagram data=\"" + a +
                   "\"/><datagram direction=\"\" data=\"" + a +
                   "\"/><datagram direction=\"Tx\" data=\"" + b + "\"/></data>"
            << QStringList{row("Tx", FrameB, true)} << qsizetype(1);
        // Only elements named exactly "datagram" that sit directly under the root are read. A
        // datagram nested inside another element is skipped.
        QTest::newRow("other names, comments, text and nested datagrams are skipped")
            << "<data><packet direction=\"Rx\" data=\"" + a + "\"/><!-- " + a +
                   " --><?datagram direction=\"Rx\"?>text<group><datagram direction=\"Rx\" "
                   "data=\"" +
                   a + "\"/></group><Datagram direction=\"Rx\" data=\"" + a +
                   "\"/><datagram direction=\"Rx\" data=\"" + b + "\"/></data>"
            << QStringList{row("Rx", FrameB, true)} << qsizetype(1);
        // The name of the root element is not checked.
        QTest::newRow("a root of another name")
            << "<capture version=\"2\"><datagram direction=\"Rx\" data=\"" + a +
                   "\"></datagram></capture>"
            << QStringList{row("Rx", FrameA, true)} << qsizetype(1);
        // A datagram with empty or missing data still counts as a step, so there are three steps
        // and one row.
        QTest::newRow("empty data still counts as a step")
            << "<data><datagram direction=\"Rx\" data=\"\"/><datagram direction=\"Tx\"/>"
               "<datagram direction=\"Rx\" data=\"" +
                   a + "\"/></data>"
            << QStringList{row("Rx", FrameA, true)} << qsizetype(3);
        // The valid attribute in the file is ignored, and the splitter works validity out from the
        // bytes.
        QTest::newRow("valid is worked out again")
            << "<data><datagram direction=\"Rx\" data=\"" + a +
                   "\" valid=\"False\"/><datagram direction=\"Rx\" "
                   "data=\"2A610008010223148107AB0D\""
                   " valid=\"True\"/></data>"
            << QStringList{row("Rx", FrameA, true),
                           row("Rx", QByteArray::fromHex("2A610008010223148107AB0D"), false)}
            << qsizetype(2);
        // Covers a UTF-8 byte order mark, single quotes, line breaks inside the tag, attributes in
        // any order, lower-case hex and a trailing odd "7" that is dropped.
        QTest::newRow("any layout, lower-case hex, a trailing odd digit")
            << "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<data>\r\n\t<datagram\r\n"
               "  data='" +
                   FrameA.toHex() + "7' valid='True'\n  direction='Rx' />\n</data>\n"
            << QStringList{row("Rx", FrameA, true)} << qsizetype(1);
        // Pairs are counted in characters: "é" is one character (two bytes in
        // UTF-8), so it is the trailing odd character and is ignored.
        QTest::newRow("a non-ASCII trailing character")
            << QByteArray("<data><datagram direction=\"Tx\" data=\"48454C4C4F0D\xC3\xA9\"/></data>")
            << QStringList{row("Tx", "HELLO\r", true)} << qsizetype(1);
        // The bytes are the UTF-16 code units of the QString in the host's byte order, led by a
        // byte order mark.
        const QString utf16 =
            u"\uFEFF<data><datagram direction=\"Tx\" data=\"48454C4C4F0D\"/></data>"_s;
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray(reinterpret_cast<const char *>(utf16.utf16()), 2 * utf16.size())
            << QStringList{row("Tx", "HELLO\r", true)} << qsizetype(1);
        // Progress is still reported for an empty root, otherwise reported.last() would fail.
        QTest::newRow("an empty root") << QByteArray("<data/>") << QStringList() << qsizetype(0);
    }
    void fileContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, loaded);
        QFETCH(qsizetype, steps);

        const TCaptureFileReader reader(writeFile(m_dir, content));
        // fileSize is the byte count of the file as written, before any decoding.
        QCOMPARE(reader.fileSize(), content.size());
        CapturingSplitter opened;
        QList<qint64> reported;
        // The progress callback gets the bytes read so far.
        QCOMPARE(opened.Load(reader, [&](qint64 bytes) { reported << bytes; }), steps);
        QCOMPARE(CaptureRows(opened.datagrams()), loaded);
        QCOMPARE(reported.last(), content.size());
    }

    void unreadableOrMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("messagePart");

        QTest::newRow("missing file")
            << QByteArray() << u"missing.xml"_s << u"No such file or directory"_s;
        // "." names the temporary folder itself, which exists but cannot be read as a file.
        QTest::newRow("a folder") << QByteArray() << u"."_s << u"Cannot read file"_s;
        // The message gives the byte offset at which the mismatched closing tag is found.
        QTest::newRow("tags that do not match")
            << QByteArray("<data><datagram direction=\"Rx\" data=\"41\"></data>")
            << u"capture.xml"_s << u"at offset 43"_s;
        QTest::newRow("an empty file")
            << QByteArray() << u"capture.xml"_s << u"No document element found"_s;
        QTest::newRow("no quotes") << QByteArray("<data><datagram direction=Rx/></data>")
                                   << u"capture.xml"_s << u"attribute"_s;
    }
    void unreadableOrMalformedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fileName);
        QFETCH(QString, messagePart);

        QTemporaryDir dir;
        // Only the rows named capture.xml write a file. missing.xml is never created.
        if (fileName == u"capture.xml")
            writeFile(dir, content);
        const QString path = dir.filePath(fileName);
        try {
            // A per-datagram callback that does nothing is enough to make the reader read the
            // whole file.
            TCaptureFileReader(path).HandOver([](QByteArrayView, Direction, qint64) {});
            QFAIL("no error");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
            // Every message also names the path of the file.
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }

    // A recording cut off in the middle of an append: every whole datagram
    // is read and the bytes after the last one are counted as dropped.
    void aDamagedTailIsDroppedAndCounted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("datagrams");
        QTest::addColumn<qsizetype>("dropped");

        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
        const QByteArray a = "<datagram direction=\"Rx\" data=\"" + FrameA.toHex().toUpper() +
                             "\" valid=\"True\"></datagram>";
        const QByteArray cut = "<datagram direction=\"Tx\" da";
        // Two whole elements are read, and the unfinished element's bytes are dropped.
        QTest::newRow("an unfinished element") << head + a + a + cut << 2 << qsizetype(cut.size());
        QTest::newRow("a half closing tag") << head + a + "</da" << 1 << qsizetype(4);
        // Nothing follows the last whole element, so nothing is dropped and the missing closing
        // root tag is no error.
        QTest::newRow("no closing tag") << head + a << 1 << qsizetype(0);
        QTest::newRow("the first element unfinished") << head + cut << 0 << qsizetype(cut.size());
        QTest::newRow("zeros after a power loss")
            << head + a + QByteArray(100, '\0') << 1 << qsizetype(100);
        // Even after a closed root, trailing zeros are dropped and counted rather than raising an
        // error.
        QTest::newRow("zeros after the closed root")
            << head + a + "</data>\r\n" + QByteArray(4096, '\0') << 1 << qsizetype(4096);
    }
    void aDamagedTailIsDroppedAndCounted()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, datagrams);
        QFETCH(qsizetype, dropped);

        const TCaptureFileReader reader(writeFile(m_dir, content));
        CapturingSplitter opened;
        QCOMPARE(opened.Load(reader), qsizetype(datagrams));
        // droppedBytes can be asked of the const reader after Load.
        QCOMPARE(reader.droppedBytes(), dropped);
        QCOMPARE(CaptureRows(opened.datagrams()),
                 QStringList(datagrams, "Rx " + hex(FrameA) + " valid"));
    }

    // Only a tail after the last whole element is forgiven: a fault before
    // it, or a file whose root was closed, is still an error.
    void aFaultBeforeTheTailIsStillAnError_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray a = "<datagram direction=\"Rx\" data=\"41\"></datagram>";
        // The unquoted attribute comes before the last whole element, so the unfinished tail does
        // not excuse it.
        QTest::newRow("a fault before the last element")
            << QByteArray("<data><datagram direction=Rx></datagram>" + a + "<datag");
        // The root was closed while an element was still open, which is an error even though it
        // comes last.
        QTest::newRow("an unfinished element before a closed root")
            << QByteArray("<data>" + a + "<datagram direction=\"Rx\"></data>");
        // Without any root element there is no whole element for a tail to follow.
        QTest::newRow("no root") << QByteArray("<datagram direction=\"Rx\" da");
    }
    void aFaultBeforeTheTailIsStillAnError()
    {
        QFETCH(QByteArray, content);
        QVERIFY_THROWS_EXCEPTION(AppError, TCaptureFileReader(writeFile(m_dir, content))
                                               .HandOver([](QByteArrayView, Direction, qint64) {}));
    }

    void aPairThatIsNotHexStopsThereAndKeepsWhatCameBefore()
    {
        // The Tx datagram ends in the pair "G1", which is not hex. The Rx datagram after it must
        // never be read.
        const QByteArray content =
            "<data><datagram direction=\"Rx\" data=\"" + FrameA.toHex() +
            "\"/><datagram direction=\"Tx\" data=\"" + QByteArray("HELLO\r").toHex() +
            "G1\"/><datagram direction=\"Rx\" data=\"" + FrameB.toHex() + "\"/></data>";
        const QString fileName = writeFile(m_dir, content);
        const TCaptureFileReader reader(fileName);
        CapturingSplitter opened;
        try {
            // Load lets the ConversionError through. The datagrams are numbered from 1, so the
            // faulty one is datagram 2.
            opened.Load(reader);
            QFAIL("no error");
        } catch (const ConversionError &error) {
            // The message names the file and the datagram.
            QCOMPARE(
                error.message(),
                u"File \"%1\", datagram 2: '$G1' is not a valid integer value"_s.arg(fileName));
        }
        // Only the datagram before the fault is kept. The Tx datagram's valid pairs before "G1"
        // are not handed over either.
        QCOMPARE(CaptureRows(opened.datagrams()), QStringList{"Rx " + hex(FrameA) + " valid"});
        QVERIFY(opened.pending(Direction::Tx).isEmpty());
    }

    // Progress goes at a bounded rate, not once per datagram, and always
    // ends with the whole file.
    void progressIsReportedSparingly()
    {
        constexpr int Count = 5000;
        QByteArray content = "<data>";
        for (int i = 0; i < Count; ++i)
            content += "<datagram direction=\"Rx\" data=\"" + FrameA.toHex() + "\"/>";
        content += "</data>";
        const TCaptureFileReader reader(writeFile(m_dir, content));

        QList<qint64> everyTime;
        // Even with a zero interval there are at most Count / 100 reports, 50 here, so reports are
        // limited by more than time.
        reader.HandOver([](QByteArrayView, Direction, qint64) {},
                        [&](qint64 bytes) { everyTime << bytes; }, std::chrono::milliseconds(0));
        QVERIFY2(everyTime.size() > 1 && everyTime.size() <= Count / 100,
                 qPrintable(QString::number(everyTime.size())));
        // The byte counts reported never decrease.
        QVERIFY(std::is_sorted(everyTime.begin(), everyTime.end()));
        QCOMPARE(everyTime.last(), content.size());

        QList<qint64> rarely;
        // The same const reader hands the file over a second time. With a one-hour interval only
        // the final report comes, and it gives the whole size.
        reader.HandOver([](QByteArrayView, Direction, qint64) {},
                        [&](qint64 bytes) { rarely << bytes; }, std::chrono::hours(1));
        QCOMPARE(rarely, QList<qint64>{content.size()});
    }

    // A file read in many pieces comes whole and in order, in batches
    // within their bounds: all but the last full.
    void aLongFileComesWholeInBoundedBatches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        // Each 4-byte datagram is small, so a batch fills up by number of datagrams.
        QTest::newRow("short datagrams fill a batch by number") << 50'000 << 4;
        // Each datagram is 10,000 bytes, so a batch fills up by bytes first.
        QTest::newRow("long datagrams fill a batch by bytes") << 400 << 10'000;
    }
    void aLongFileComesWholeInBoundedBatches()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        const TCaptureFileReader reader(writeFile(m_dir, numberedCapture(count, size)));
        qint64 next = 0;
        QList<qsizetype> batches;
        bool allWithinBounds = true;
        // Every datagram must arrive in number order and at its full size.
        const qsizetype handed = reader.HandOver([&](CaptureFileBatch &&batch) {
            batches << batch.size();
            qsizetype bytes = 0;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                QCOMPARE(batch.data(i).size(), size);
                QCOMPARE(datagramNumber(batch.data(i)), next++);
                bytes += batch.data(i).size();
            }
            // A batch may pass MaxBytes by less than one datagram, because the datagram that
            // crosses the limit is kept in it.
            allWithinBounds = allWithinBounds && batch.size() <= CaptureFileBatch::MaxDatagrams &&
                              bytes < CaptureFileBatch::MaxBytes + size;
        });
        QCOMPARE(handed, count);
        QCOMPARE(next, count);
        QVERIFY(allWithinBounds);
        // Every batch but the last must be full by one bound or the other.
        for (qsizetype i = 0; i + 1 < batches.size(); ++i)
            QVERIFY(batches[i] == CaptureFileBatch::MaxDatagrams ||
                    batches[i] * size >= CaptureFileBatch::MaxBytes);
    }

    // Progress counts the bytes of the file read: it moves from the first
    // piece on and ends with the whole file, a damaged tail included.
    void progressCountsTheBytesRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("manyPieces");
        QTest::newRow("one piece") << numberedCapture(10) << false;
        QTest::newRow("many pieces") << numberedCapture(50'000) << true;
        // Cutting 20 bytes leaves a damaged tail, and the final report must still be the whole
        // file.
        QTest::newRow("many pieces and a damaged tail")
            << numberedCapture(50'000).chopped(20) << true;
    }
    void progressCountsTheBytesRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, manyPieces);
        const TCaptureFileReader reader(writeFile(m_dir, content));
        QCOMPARE(reader.fileSize(), content.size());
        QList<qint64> reported;
        // An empty BatchSink makes a dry run: the file is read and nothing is handed over.
        reader.HandOver(
            TCaptureFileReader::BatchSink(), [&](qint64 bytes) { reported << bytes; },
            std::chrono::milliseconds(0));
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        QCOMPARE(reported.last(), content.size());
        // The first report comes before half the file has been read, so progress starts before the
        // reading ends.
        if (manyPieces)
            QVERIFY2(reported.first() < content.size() / 2,
                     qPrintable(QString::number(reported.first())));
    }

    // A stop asked for while the file is handed over is seen before the
    // next datagram is read: the datagrams read until then are handed over,
    // and the rest of the file is not read.
    void aStopEndsTheHandOverBeforeTheNextDatagram_data()
    {
        QTest::addColumn<QString>("askedIn");
        QTest::addColumn<qsizetype>("after");
        // A stop asked for before the call hands nothing over.
        QTest::newRow("before the hand-over") << u"caller"_s << qsizetype(0);
        QTest::newRow("in the first batch") << u"sink"_s << qsizetype(1);
        // The sink asks for the stop once it has received more than three full batches.
        QTest::newRow("in a later batch") << u"sink"_s << 3 * CaptureFileBatch::MaxDatagrams + 1;
        // The stop is asked for at the first progress report.
        QTest::newRow("at the first progress") << u"progress"_s << qsizetype(0);
    }
    void aStopEndsTheHandOverBeforeTheNextDatagram()
    {
        QFETCH(QString, askedIn);
        QFETCH(qsizetype, after);
        const TCaptureFileReader reader(writeFile(m_dir, numberedCapture(50'000)));
        std::stop_source stop;
        if (askedIn == u"caller")
            stop.request_stop();
        qsizetype received = 0;
        int batchesAfterTheStop = 0;
        qint64 bytesRead = -1;
        const qsizetype handed = reader.HandOver(
            [&](CaptureFileBatch &&batch) {
                // Counts the batches that arrive after the stop was asked for. The bool adds as 0
                // or 1.
                batchesAfterTheStop += stop.stop_requested();
                received += batch.size();
                if (askedIn == u"sink" && received >= after)
                    stop.request_stop();
            },
            [&](qint64 bytes) {
                bytesRead = bytes;
                if (askedIn == u"progress")
                    stop.request_stop();
            },
            std::chrono::milliseconds(0), stop.get_token());
        QCOMPARE(handed, received);
        QVERIFY(received >= after);
        // Only a batch of what was read before the stop may come after it.
        QCOMPARE(batchesAfterTheStop, askedIn == u"progress" ? received > 0 : 0);
        // Less than half the file has been read, which shows the rest of it is not read.
        QVERIFY2(bytesRead >= 0 && bytesRead < reader.fileSize() / 2,
                 qPrintable(QString::number(bytesRead)));
        // A stop does not count the unread bytes as dropped.
        QCOMPARE(reader.droppedBytes(), 0);
    }

    // A reader made on one thread hands over on another, and a stop asked
    // for from a third ends the hand-over before its next datagram.
    void aStopFromAnotherThreadEndsTheHandOver()
    {
        const TCaptureFileReader reader(writeFile(m_dir, numberedCapture(50'000)));
        std::binary_semaphore firstBatchTaken(0);
        std::binary_semaphore stopAsked(0);
        qsizetype received = 0;
        qsizetype handed = -1;
        // std::jthread passes its own stop token, which worker.request_stop() sets from the main
        // thread.
        std::jthread worker([&](const std::stop_token &stop) {
            handed = reader.HandOver(
                [&](CaptureFileBatch &&batch) {
                    received += batch.size();
                    // The check is true only for the first batch, so only the first batch waits.
                    if (received == batch.size()) {
                        firstBatchTaken.release();
                        // The worker blocks inside the sink until the stop has surely been asked
                        // for, so the stop is set before the next datagram is read.
                        stopAsked.acquire();
                    }
                },
                {}, std::chrono::milliseconds(50), stop);
        });
        // Waits until the first batch is in the sink, then asks for the stop and lets the sink
        // return.
        firstBatchTaken.acquire();
        worker.request_stop();
        stopAsked.release();
        // Joins before reading handed and received, since the worker writes both.
        worker.join();
        // Exactly one full batch is handed over before the stop ends the reading.
        QCOMPARE(handed, CaptureFileBatch::MaxDatagrams);
        QCOMPARE(received, handed);
    }

    // A file that is not well-formed hands over the datagrams before the
    // fault and none after it; a dry run hands nothing over and finds the
    // same fault.
    void aFaultComesAfterTheDatagramsBeforeIt()
    {
        const QByteArray a = "<datagram direction=\"Rx\" data=\"" + FrameA.toHex() + "\"/>";
        // beforeFault ends just before the unquoted value, so its length is the offset the message
        // must name.
        const QByteArray beforeFault = "<data>" + a + a + "<datagram direction=";
        const TCaptureFileReader reader(writeFile(m_dir, beforeFault + "Rx/>" + a + "</data>"));
        QStringList handed;
        QString message;
        try {
            reader.HandOver([&handed](QByteArrayView bytes, Direction, qint64) {
                handed << BytesToHex(bytes);
            });
        } catch (const AppError &error) {
            message = error.message();
        }
        // The two whole datagrams before the fault are handed over before the error is thrown.
        QCOMPARE(handed, QStringList(2, hex(FrameA)));
        QVERIFY2(message.endsWith(u"at offset %1."_s.arg(beforeFault.size())), qPrintable(message));

        QString dryRunMessage;
        try {
            // A dry run hands nothing over and reports the same message.
            reader.HandOver(TCaptureFileReader::BatchSink());
        } catch (const AppError &error) {
            dryRunMessage = error.message();
        }
        QCOMPARE(dryRunMessage, message);
    }
};

QTEST_GUILESS_MAIN(TestCaptureFileReader)
#include "tst_capturefilereader.moc"
