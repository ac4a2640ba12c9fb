#include "capture/tarvelparser.h"
#include "core/byteformat.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PendingWait)

namespace {

// The worked example frame: 2A 61 00 08 01 02 23 14 81 07 AA 0D.
const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

// Writes down what a sequence of hand-overs gives as lines of text, so that
// a whole sequence can be compared at once: after each hand-over a "packet"
// line per datagram it cut, then a "buffer" line with the pending bytes of
// its direction. A hand-over of no bytes, unless it flushes the Rx buffer,
// must leave everything as it was and then writes nothing; should it change
// anything, it writes its lines like any other for the table to catch.
//
// The splitter appends to the builder it is given and keeps nothing
// itself: the builder is either emptied after each hand-over, as a reader
// that writes each datagram at once does, or gathers the whole sequence.
struct Recorder
{
    TTarvelParser parser;
    DatagramBatchBuilder cut;
    QStringList events;
    bool emptiesBuilder = true;

    // A hand-over written as "Rx:hex", "Tx:hex", with "!" after the
    // direction for a forced one: "Rx!:" flushes the Rx buffer.
    void handOver(const QString &step)
    {
        const qsizetype colon = step.indexOf(u':');
        const QStringView head = QStringView(step).first(colon);
        handOver(HexToBytes(QStringView(step).sliced(colon + 1)),
                 head.startsWith(u"Rx") ? Direction::Rx : Direction::Tx, head.endsWith(u'!'));
    }

    void handOver(QByteArrayView data, Direction direction, bool force)
    {
        const qsizetype cutBefore = cut.size();
        const quint64 offsetBefore = parser.pendingOffset(direction);
        const qsizetype pendingBefore = parser.pending(direction).size();
        parser.ProcessData(data, direction, force, cut);
        const bool flushesNothing = data.isEmpty() && !(force && direction == Direction::Rx);
        const bool leftAsItWas = cut.size() == cutBefore &&
                                 parser.pendingOffset(direction) == offsetBefore &&
                                 parser.pending(direction).size() == pendingBefore;
        if (flushesNothing && leftAsItWas)
            return;
        for (qsizetype i = cutBefore; i < cut.size(); ++i)
            events << packetLine(cut.at(i));
        events << u"buffer %1 %2"_s
                      .arg(DirectionName(direction), BytesToHex(parser.pending(direction)))
                      .trimmed();
        if (emptiesBuilder)
            cut.clear();
    }

    static QString packetLine(const Datagram &d)
    {
        return u"packet %1 %2 %3"_s.arg(DirectionName(d.direction), BytesToHex(d.data),
                                        d.valid ? u"valid"_s : u"invalid"_s);
    }
};

QString hex(const char *text)
{
    return BytesToHex(QByteArray(text));
}

} // namespace

class TestTarvelParser : public QObject
{
    Q_OBJECT

private slots:
    void cutting_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("events");

        const QString frame = BytesToHex(Frame);
        const QString half1 = frame.first(12), half2 = frame.sliced(12);

        QTest::newRow("frame in two halves")
            << QStringList{"Rx:" + half1, "Rx:" + half2}
            << QStringList{"buffer Rx " + half1, "packet Rx " + frame + " valid", "buffer Rx"};
        QTest::newRow("two frames in one hand-over")
            << QStringList{"Rx:" + frame + frame}
            << QStringList{"packet Rx " + frame + " valid", "packet Rx " + frame + " valid",
                           "buffer Rx"};
        QTest::newRow("short line waits for five bytes")
            << QStringList{"Rx:" + hex("OK\r"), "Rx:" + hex("OK\r")}
            << QStringList{"buffer Rx " + hex("OK\r"), "packet Rx " + hex("OK\r") + " valid",
                           "buffer Rx " + hex("OK\r")};
        QTest::newRow("thermometer digits go by the line rule")
            << QStringList{"Rx:" + hex("+025.3C\r")}
            << QStringList{"packet Rx " + hex("+025.3C\r") + " valid", "buffer Rx"};
        QTest::newRow("thermometer rule after a waiting frame rule")
            << QStringList{"Rx:" + hex("temp +025.3C\r")}
            << QStringList{"packet Rx " + hex("temp +025.3C\r") + " valid", "buffer Rx"};
        QTest::newRow("second byte 0: thermometer only")
            << QStringList{"Rx:4100" + hex("-025.5C\r")}
            << QStringList{"packet Rx 4100" + hex("-025.5C\r") + " valid", "buffer Rx"};
        // Only the first CR is looked at, so a later thermometer line does not help.
        QTest::newRow("second byte 0 without thermometer waits")
            << QStringList{"Tx:41004243440D" + hex("-025.5C\r")}
            << QStringList{"buffer Tx 41004243440D" + hex("-025.5C\r")};
        QTest::newRow("leading CR is a datagram of its own")
            << QStringList{"Rx:0D" + hex("ABCD")}
            << QStringList{"packet Rx 0D valid", "buffer Rx " + hex("ABCD")};
        QTest::newRow("zero length field gives a 4-byte invalid datagram")
            << QStringList{"Rx:2A61000001"}
            << QStringList{"packet Rx 2A610000 invalid", "buffer Rx 01"};
        QTest::newRow("bad checksum frame is cut invalid")
            << QStringList{"Rx:2A610008010223148107AB0D"}
            << QStringList{"packet Rx 2A610008010223148107AB0D invalid", "buffer Rx"};
        QTest::newRow("blocked frame flushed by force")
            << QStringList{"Rx:2A6100FF0102", "Rx!:"}
            << QStringList{"buffer Rx 2A6100FF0102", "packet Rx 2A6100FF0102 invalid", "buffer Rx"};
        QTest::newRow("forced empty Rx with nothing pending")
            << QStringList{"Rx!:"} << QStringList{"buffer Rx"};
        QTest::newRow("empty hand-overs do nothing")
            << QStringList{"Tx:", "Tx!:", "Rx:"} << QStringList{};
        QTest::newRow("forced frame is valid")
            << QStringList{"Tx!:" + frame}
            << QStringList{"packet Tx " + frame + " valid", "buffer Tx"};
        QTest::newRow("pending Tx joins a forced send, invalid")
            << QStringList{"Tx:" + hex("AB"), "Tx!:" + frame}
            << QStringList{"buffer Tx " + hex("AB"), "packet Tx " + hex("AB") + frame + " invalid",
                           "buffer Tx"};
        QTest::newRow("directions keep separate buffers")
            << QStringList{"Rx:" + half1, "Tx:" + hex("HELLO\r"), "Rx:" + half2}
            << QStringList{"buffer Rx " + half1, "packet Tx " + hex("HELLO\r") + " valid",
                           "buffer Tx", "packet Rx " + frame + " valid", "buffer Rx"};
        QTest::newRow("line then frame in one hand-over")
            << QStringList{"Rx:" + hex("HELLO\r") + frame}
            << QStringList{"packet Rx " + hex("HELLO\r") + " valid",
                           "packet Rx " + frame + " valid", "buffer Rx"};
    }
    void cutting()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, events);
        // A builder that gathers the whole sequence gets the same datagrams,
        // each hand-over's after those before, which stay as they were.
        for (const bool emptiesBuilder : {true, false}) {
            Recorder recorder;
            recorder.emptiesBuilder = emptiesBuilder;
            for (const QString &step : steps)
                recorder.handOver(step);
            QCOMPARE(recorder.events, events);
            if (emptiesBuilder)
                continue;
            QStringList gathered;
            for (qsizetype i = 0; i < recorder.cut.size(); ++i)
                gathered << Recorder::packetLine(recorder.cut.at(i));
            QCOMPARE(gathered, events.filter(QRegularExpression(u"^packet "_s)));
        }
    }

    // The largest length field: 65535 + 4 bytes make one frame once they are
    // all there, and the frame rule does not fail on it.
    // What waiting bytes wait for, by the rule that will cut them: a
    // lower-case line such as "hello world" is taken for a frame of the
    // length its bytes 2-3 read.
    void whatPendingBytesWaitFor_data()
    {
        using Kind = PendingWait::Kind;
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<PendingWait>("waiting");
        QTest::newRow("nothing") << QByteArray() << PendingWait{};
        QTest::newRow("four bytes") << QByteArray("*a\0\x08", 4) << PendingWait{Kind::MoreBytes};
        QTest::newRow("upper-case line") << QByteArray("AB12 temp") << PendingWait{Kind::EndOfLine};
        QTest::newRow("thermometer line") << QByteArray("+025.3") << PendingWait{Kind::EndOfLine};
        QTest::newRow("frame") << Frame.first(6) << PendingWait{Kind::Frame, 12};
        QTest::newRow("lower-case line")
            << QByteArray("hello world") << PendingWait{Kind::Frame, 27760};
        QTest::newRow("second byte 0") << QByteArray("A\0BCDE", 6) << PendingWait{Kind::NoRule};
    }
    void whatPendingBytesWaitFor()
    {
        QFETCH(QByteArray, pending);
        QFETCH(PendingWait, waiting);
        Recorder recorder;
        recorder.parser.ProcessData(pending, Direction::Rx, false, recorder.cut);
        QCOMPARE(recorder.parser.pending(Direction::Rx), QByteArrayView(pending));
        QCOMPARE(TTarvelParser::WaitingFor(recorder.parser.pending(Direction::Rx)), waiting);
    }

    void largestLengthFieldWaitsAndCuts()
    {
        TTarvelParser parser;
        DatagramBatchBuilder cut;
        QByteArray bytes = QByteArray::fromHex("2A61FFFF");
        bytes.append(QByteArray(65535, 'x'));
        parser.ProcessData(bytes.first(bytes.size() - 1), Direction::Rx, false, cut);
        QCOMPARE(cut.size(), 0);
        parser.ProcessData(bytes.last(1), Direction::Rx, false, cut);
        QCOMPARE(cut.size(), 1);
        QCOMPARE(cut.at(0).data.size(), 65539);
        QVERIFY(!cut.at(0).valid);
    }

    // Whatever the bytes and however they are split into hand-overs, the
    // datagrams of a direction followed by its pending bytes are exactly the
    // bytes handed over in that direction.
    void noByteIsLost()
    {
        QRandomGenerator random(20261211);
        const QByteArray alphabet = QByteArray::fromHex("0D2A61000102") + "+-.C0a";
        for (int round = 0; round < 300; ++round) {
            TTarvelParser parser;
            DatagramBatchBuilder batch;
            QByteArray sent[2], cut[2];
            const int handOvers = random.bounded(1, 40);
            for (int h = 0; h < handOvers; ++h) {
                QByteArray data(random.bounded(0, 30), Qt::Uninitialized);
                for (char &c : data)
                    c = random.bounded(2) ? alphabet[random.bounded(int(alphabet.size()))]
                                          : char(random.bounded(256));
                const auto direction = Direction(random.bounded(2));
                const bool force = random.bounded(8) == 0;
                parser.ProcessData(data, direction, force, batch);
                sent[int(direction)] += data;
                for (qsizetype i = 0; i < batch.size(); ++i) {
                    const Datagram d = batch.at(i);
                    QVERIFY(!d.data.isEmpty());
                    cut[int(d.direction)] += d.data.toByteArray();
                }
                batch.clear();
            }
            for (Direction d : {Direction::Rx, Direction::Tx})
                QCOMPARE(cut[int(d)] + parser.pending(d).toByteArray(), sent[int(d)]);
        }
    }

    // Clearing lets the pending bytes of both directions go, counted as
    // having left their buffers, and cuts nothing of them.
    void clearEmptiesBothPendingBuffers()
    {
        Recorder recorder;
        recorder.handOver("Rx:" + BytesToHex(Frame) + "2A61");
        recorder.handOver("Tx:" + hex("AB"));
        recorder.parser.Clear();
        QVERIFY(recorder.parser.pending(Direction::Rx).isEmpty());
        QVERIFY(recorder.parser.pending(Direction::Tx).isEmpty());
        QCOMPARE(recorder.parser.pendingOffset(Direction::Rx), quint64(Frame.size() + 2));
        QCOMPARE(recorder.parser.pendingOffset(Direction::Tx), 2u);
        // The next hand-over starts from nothing.
        recorder.events.clear();
        recorder.handOver("Rx:" + BytesToHex(Frame));
        QCOMPARE(recorder.events,
                 QStringList({"packet Rx " + BytesToHex(Frame) + " valid", "buffer Rx"}));
    }

    // A datagram is stamped with the time of the hand-over that completed
    // it, now unless a time is given.
    void stampsTheTimeOfTheLastByte()
    {
        TTarvelParser parser;
        DatagramBatchBuilder cut;
        parser.ProcessData(Frame.first(5), Direction::Rx, false, 1000, cut);
        parser.ProcessData(Frame.sliced(5), Direction::Rx, false, 2000, cut);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        parser.ProcessData("HELLO\r", Direction::Tx, false, cut);
        parser.ProcessData("forced", Direction::Rx, true, cut);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(cut.size(), 3);
        QCOMPARE(cut.at(0).time, 2000);
        for (qsizetype i : {1, 2}) {
            QVERIFY(cut.at(i).time >= before);
            QVERIFY(cut.at(i).time <= after);
        }
    }
};

QTEST_GUILESS_MAIN(TestTarvelParser)
#include "tst_tarvelparser.moc"
