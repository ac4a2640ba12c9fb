// Finding, counting and filtering datagrams among the shown rows of a range.

#include "capture/capturefilereader.h"
#include "capture/capturefilewriter.h"
#include "capture/datagrammatchcounter.h"
#include "capture/datagramsearcher.h"
#include "core/frame97.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Registering both types lets QTest::addColumn and QFETCH carry them as data columns; without it
// the data-driven tests below would not compile.
Q_DECLARE_METATYPE(SearchNotation)
Q_DECLARE_METATYPE(DatagramFilter)

namespace {

using Hit = DatagramSearcher::Hit;

// A store and the range a log reads, with the shown rows over it.
struct Capture
{
    // Members are built in declaration order, so the store exists before the range over it, and
    // the range exists before the filter index over the range; reordering these fields would build
    // them from members not yet made.
    std::shared_ptr<DatagramStore> store = std::make_shared<DatagramStore>();
    DatagramRange rows{store};
    DatagramFilterIndex shown{rows};

    void add(Direction direction, const QByteArray &bytes, bool valid = true)
    {
        store->append(direction, bytes, valid);
        // The index is brought up to date after each append so the new row is filtered and counted
        // at once; bulk appends straight into the store must call update themselves, as
        // countsAMillionRows does.
        shown.update();
    }
};

// A format-97 frame with its length and checksum.
QByteArray frame(quint8 address, quint8 signal, quint8 instruction, const QByteArray &data = {})
{
    QByteArray bytes("*a");
    // The length counts the three field bytes, the data and two more; for frame(1, 3, 5, "AB") it
    // is 3 + 2 + 2 = 7, written big-endian as 0x00 0x07.
    const int length = 3 + int(data.size()) + 2;
    bytes.append(char(length >> 8)).append(char(length & 0xFF));
    bytes.append(char(address)).append(char(signal)).append(char(instruction)).append(data);
    // The checksum covers everything so far (header, length, fields and data) and goes in before
    // the closing CR.
    bytes.append(char(FrameChecksum(bytes)));
    return bytes.append('\r');
}

// Rows 0..5: Rx frame ADR 1, Tx frame ADR 2, Rx text line, invalid Rx frame
// ADR 1 SIG 9, Tx line holding "AB" twice, and a 40-byte Rx datagram whose
// "XYZ" lies where a narrow log wraps it.
void fill(Capture &capture)
{
    capture.add(Direction::Rx, frame(1, 3, 5, "AB"));
    capture.add(Direction::Tx, frame(2, 3, 5));
    capture.add(Direction::Rx, "HELLO\r");
    QByteArray broken = frame(1, 9, 5);
    // size() - 1 is the CR, so this overwrites the checksum byte, and the row is stored as
    // invalid.
    broken[broken.size() - 2] = 0;
    capture.add(Direction::Rx, broken, false);
    capture.add(Direction::Tx, "xABxAB\r");
    QByteArray longRow(40, '.');
    // The 40 dots get XYZ at offsets 17 to 19.
    longRow.replace(17, 3, "XYZ");
    capture.add(Direction::Rx, longRow);
}

// Lists the capture row number at each shown position, from 0 to size() - 1, so filtered tests
// compare row numbers and not positions.
QList<quint64> shownRows(const DatagramFilterIndex &shown)
{
    QList<quint64> rows;
    for (quint64 position = 0; position < shown.size(); ++position)
        rows << shown.rowAt(position);
    return rows;
}

} // namespace

class TestDatagramSearch : public QObject
{
    Q_OBJECT

private slots:
    void findTextStandsForBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchNotation>("notation");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("characters")
            << u"AB"_s << SearchNotation::Characters << QByteArray("AB") << true;
        QTest::newRow("code page")
            << u"č"_s << SearchNotation::Characters << QByteArray("\xE8") << true;
        QTest::newRow("hex spaced")
            << u"2A 61"_s << SearchNotation::Hex << QByteArray("\x2A\x61") << true;
        QTest::newRow("hex packed lower")
            << u"2a610d"_s << SearchNotation::Hex << QByteArray("\x2A\x61\r") << true;
        QTest::newRow("hex odd") << u"2A 6"_s << SearchNotation::Hex << QByteArray() << false;
        QTest::newRow("hex not hex") << u"2G"_s << SearchNotation::Hex << QByteArray() << false;
        // In brace notation $2A is hex and 97 is decimal, and both stand for the bytes 0x2A and
        // 0x61; outside braces, text stays as characters, as in "A{13}" giving A and CR.
        QTest::newRow("brace") << u"{$2A,97}"_s << SearchNotation::Brace << QByteArray("\x2A\x61")
                               << true;
        QTest::newRow("brace and text")
            << u"A{13}"_s << SearchNotation::Brace << QByteArray("A\r") << true;
        // Empty text gives no pattern at all rather than an empty one.
        QTest::newRow("empty") << QString() << SearchNotation::Characters << QByteArray() << false;
    }
    void findTextStandsForBytes()
    {
        QFETCH(QString, text);
        QFETCH(SearchNotation, notation);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        const std::optional<QByteArray> pattern = DatagramSearcher::patternFrom(text, notation);
        QCOMPARE(pattern.has_value(), ok);
        if (ok)
            QCOMPARE(*pattern, bytes);
    }

    // Next and previous from a row, going round the ends with a note.
    void findsTheNextHoldingRow_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("found");
        QTest::addColumn<bool>("wrapped");
        const QByteArray ab("AB");
        // A start of -1 maps to no start row: forward then finds the first holding row, backward
        // the last, neither counted as going round.
        QTest::newRow("first") << ab << qint64(-1) << true << qint64(0) << false;
        QTest::newRow("last") << ab << qint64(-1) << false << qint64(4) << false;
        QTest::newRow("next") << ab << qint64(0) << true << qint64(4) << false;
        QTest::newRow("round the end") << ab << qint64(4) << true << qint64(0) << true;
        QTest::newRow("previous round") << ab << qint64(0) << false << qint64(4) << true;
        // Starting at the only holding row, the search goes all the way round and finds that row
        // again, marked as wrapped.
        QTest::newRow("only match is itself")
            << QByteArray("HELLO") << qint64(2) << true << qint64(2) << true;
        QTest::newRow("across the wrap")
            << QByteArray("XYZ") << qint64(0) << true << qint64(5) << false;
        QTest::newRow("frame header")
            << QByteArray("*a\x00\x05\x02", 5) << qint64(-1) << true << qint64(1) << false;
        QTest::newRow("no match") << QByteArray("QQ") << qint64(0) << true << qint64(-1) << false;
    }
    void findsTheNextHoldingRow()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(qint64, from);
        QFETCH(bool, forward);
        QFETCH(qint64, found);
        QFETCH(bool, wrapped);
        Capture capture;
        fill(capture);
        const DatagramSearcher searcher(pattern);
        const std::optional<Hit> hit = searcher.find(
            capture.shown, from < 0 ? std::nullopt : std::optional<quint64>(from), forward);
        QCOMPARE(hit.has_value(), found >= 0);
        if (hit)
            QCOMPARE(*hit, (Hit{quint64(found), wrapped}));
    }

    void holdsAtEveryPlace_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("held");
        QTest::newRow("one byte") << QByteArray("\0", 1) << QByteArray("ab\0", 3) << true;
        QTest::newRow("at the end") << QByteArray("YZ") << QByteArray("xxYZ") << true;
        QTest::newRow("whole") << QByteArray("xYZ") << QByteArray("xYZ") << true;
        QTest::newRow("cut off at the end") << QByteArray("YZW") << QByteArray("xxYZ") << false;
        QTest::newRow("longer than the data") << QByteArray("xYZW") << QByteArray("xYZ") << false;
        // In "aaab" a first try at offset 0 fails on the third byte, and the match at offset 1
        // must still be found, so matching may not skip past a false start.
        QTest::newRow("after a false start") << QByteArray("aab") << QByteArray("aaab") << true;
        QTest::newRow("empty data") << QByteArray("a") << QByteArray() << false;
    }
    void holdsAtEveryPlace()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, data);
        QFETCH(bool, held);
        QCOMPARE(DatagramSearcher(pattern).holds(data), held);
    }

    void occurrencesDoNotOverlap()
    {
        const DatagramSearcher searcher("AA");
        // After the match at 0, scanning resumes at 2, so the A at offset 2 starts no second
        // match; the next one is at 4.
        QCOMPARE(searcher.occurrences("AAAxAA"), (std::vector<qsizetype>{0, 4}));
        QVERIFY(DatagramSearcher().occurrences("AA").empty());
    }

    void filtersKeepCaptureRowNumbers_data()
    {
        QTest::addColumn<DatagramFilter>("filter");
        QTest::addColumn<QList<quint64>>("rows");
        DatagramFilter rx;
        rx.direction = Direction::Rx;
        QTest::newRow("Rx") << rx << QList<quint64>{0, 2, 3, 5};
        DatagramFilter invalid;
        invalid.valid = false;
        QTest::newRow("invalid") << invalid << QList<quint64>{3};
        DatagramFilter address;
        address.address = 1;
        QTest::newRow("ADR 1, text lines never") << address << QList<quint64>{0, 3};
        DatagramFilter fields = address;
        fields.signal = 3;
        fields.instruction = 5;
        QTest::newRow("ADR SIG INST") << fields << QList<quint64>{0};
        DatagramFilter contains;
        contains.contains = "AB";
        QTest::newRow("contains") << contains << QList<quint64>{0, 4};
        DatagramFilter none = contains;
        none.direction = Direction::Rx;
        none.valid = false;
        // The fields join with AND: row 3 is Rx and invalid but lacks "AB", and row 0 holds "AB"
        // but is valid, so nothing is left.
        QTest::newRow("nothing") << none << QList<quint64>{};
        QTest::newRow("no filter") << DatagramFilter() << QList<quint64>{0, 1, 2, 3, 4, 5};
    }
    void filtersKeepCaptureRowNumbers()
    {
        QFETCH(DatagramFilter, filter);
        QFETCH(QList<quint64>, rows);
        Capture capture;
        fill(capture);
        capture.shown.setFilter(filter);
        QCOMPARE(shownRows(capture.shown), rows);
        // rowCount counts every row of the range whatever the filter, while size() counts only the
        // shown rows.
        QCOMPARE(capture.shown.rowCount(), 6u);
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(capture.shown.positionOf(rows[i]), std::optional<quint64>(i));
    }

    // Rows arriving while a filter is set are filtered as they come; hidden
    // rows have no position, and the next shown one is found after them.
    void newRowsPassTheFilter()
    {
        Capture capture;
        fill(capture);
        DatagramFilter tx;
        tx.direction = Direction::Tx;
        capture.shown.setFilter(tx);
        capture.add(Direction::Rx, "late rx\r");
        capture.add(Direction::Tx, "late tx\r");
        // Under the Tx filter, the late Rx row 6 is hidden and the late Tx row 7 takes position 2
        // after rows 1 and 4.
        QCOMPARE(shownRows(capture.shown), (QList<quint64>{1, 4, 7}));
        QCOMPARE(capture.shown.positionOf(6), std::nullopt);
        // Rows 5 and 6 are hidden, so the first shown row at or after 5 is row 7, at position 2;
        // for row 8 the answer is 3, one past the last position.
        QCOMPARE(capture.shown.positionAtOrAfter(5), 2u);
        QCOMPARE(capture.shown.positionAtOrAfter(8), 3u);

        // The search goes over shown rows only.
        const DatagramSearcher searcher("late");
        // The hit gives the shown position 2, which is row 7; row 2 itself does not hold "late".
        QCOMPARE(searcher.find(capture.shown, std::nullopt, true), (Hit{2, false}));

        capture.rows.clear();
        // Once both are cleared, the next appended row is numbered 0 again in the range.
        capture.shown.clear();
        capture.add(Direction::Tx, "after clear\r");
        QCOMPARE(shownRows(capture.shown), (QList<quint64>{0}));
    }

    // Saving the shown rows writes just those, in the capture-file form.
    void savesTheShownRows()
    {
        Capture capture;
        fill(capture);
        DatagramFilter tx;
        tx.direction = Direction::Tx;
        capture.shown.setFilter(tx);
        const QTemporaryDir folder;
        const QString fileName = folder.filePath(u"shown.xml"_s);
        WriteCaptureFile(fileName, CaptureForm::Xml, capture.shown);

        const TCaptureFileReader reader(fileName);
        QStringList written;
        // HandOver calls back once for each datagram read from the file, with its bytes, direction
        // and time; the time is ignored here.
        reader.HandOver([&written](QByteArrayView bytes, Direction direction, qint64) {
            written << u"%1 %2"_s.arg(DirectionName(direction),
                                      QString::fromLatin1(bytes.toByteArray().toHex().toUpper()));
        });
        const QString txFrame = QString::fromLatin1(frame(2, 3, 5).toHex().toUpper());
        // Only the two Tx rows come back, in order: frame(2, 3, 5) and the hex of "xABxAB\r".
        QCOMPARE(written, (QStringList{u"Tx "_s + txFrame, u"Tx 7841427841420D"_s}));
    }

    // A million rows: the counter, a slice at a time, finds every match and
    // gives each its ordinal; the search finds the first and the last.
    void countsAMillionRows()
    {
        Capture capture;
        const QByteArray plain("*a\x00\x08\x01\x02\x03\x10\xAA\r", 10);
        const QByteArray marked("*a\x00\x08\x01\x02\x03\xC4\x4D\r", 10);
        constexpr quint64 Rows = 1'000'000;
        for (quint64 row = 0; row < Rows; ++row)
            capture.store->append(Direction::Rx, row % 1000 == 999 ? marked : plain, true);
        capture.shown.update();

        const DatagramSearcher searcher(QByteArray("\xC4\x4D", 2));
        DatagramMatchCounter counter(capture.shown);
        counter.restart(searcher);
        int slices = 0;
        // step returns false while rows remain, so slices counts the calls that left work, and
        // more than one proves the count was split.
        while (!counter.step(65536))
            ++slices;
        QVERIFY(slices > 1);
        QCOMPARE(counter.count(), Rows / 1000);
        QCOMPARE(counter.ordinalOf(999), 1u);
        QCOMPARE(counter.ordinalOf(Rows - 1), Rows / 1000);
        // ordinalOf gives a matching row its 1-based place among the matches, and 0 to a row that
        // does not match.
        QCOMPARE(counter.ordinalOf(998), 0u);
        QCOMPARE(searcher.find(capture.shown, std::nullopt, true), (Hit{999, false}));
        // Forward from the last row there is nothing after it, so the search goes round to row
        // 999.
        QCOMPARE(searcher.find(capture.shown, Rows - 1, true), (Hit{999, true}));
        QCOMPARE(searcher.find(capture.shown, std::nullopt, false), (Hit{Rows - 1, false}));

        // The counter goes on over rows that arrive later.
        capture.add(Direction::Tx, marked);
        // A row that arrives after the count has finished makes the counter not done again, and
        // one short step takes it in.
        QVERIFY(!counter.isDone());
        QVERIFY(counter.step(10));
        QCOMPARE(counter.count(), Rows / 1000 + 1);
    }
};

// Runs the slots under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestDatagramSearch)
#include "tst_datagramsearch.moc"
