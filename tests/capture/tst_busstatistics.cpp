/*
 * Tests the bus statistics and row pairing: how datagrams are classed by kind, how frame fields
 * are read from short frames, and how per-device counters, latencies and timeouts come out. Most
 * cases are written as a compact step string that run turns into timed datagrams, feeds to a
 * TBusStatistics and closes with finish(); devices then prints one row per device for comparison.
 * Other cases drive expire, TLogPairing and DeviceStatistics directly.
 */
#include "capture/busframe.h"
#include "capture/busstatistics.h"
#include "capture/datagramkind.h"
#include "capture/rowpairing.h"
#include "core/frame97.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The base time in milliseconds; every "@<ms>" in a step is an offset from it.
const qint64 T0 = 1'797'110'043'517;

QByteArray frame(quint8 adr)
{
    return BusFrame(adr);
}

// Steps written as "<direction><kind><adr>@<ms>": direction T or R; kind
// f (valid frame), x (frame with a bad checksum) or t (the thermometer line
// "+023.5C"); "@<ms>" after T0, left out for a datagram without a time.
TBusStatistics run(const QString &steps, qint64 timeoutMs = 1000)
{
    TBusStatistics statistics(timeoutMs);
    std::vector<QByteArray> kept;
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype at = step.indexOf(u'@');
        // The head is the step up to '@', or all of it when there is no time: "Tx1@6" gives head
        // "Tx1", with direction Tx, kind x, address 1 and time T0 + 6.
        const QStringView head = QStringView(step).first(at < 0 ? step.size() : at);
        QByteArray bytes;
        switch (head[1].toLatin1()) {
        case 'f':
            bytes = frame(quint8(head.sliced(2).toInt()));
            break;
        case 'x':
            bytes = frame(quint8(head.sliced(2).toInt()));
            // The byte before the trailing CR is SUM; adding 1 to it makes the checksum fail.
            bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] + 1);
            break;
        default:
            bytes = "+023.5C\r";
            break;
        }
        // Each step's bytes go into kept, and the datagram is built from kept.back().
        kept.push_back(bytes);
        statistics.add(Datagram{head[0] == u'T' ? Direction::Tx : Direction::Rx, kept.back(), true,
                                at < 0 ? Datagram::NoTime : T0 + step.mid(at + 1).toLong()});
    }
    // Per "open at the end", finish counts a request still unanswered at the end as a timeout.
    statistics.finish();
    return statistics;
}

// "adr: rx tx invalid requests answered timeouts unsolicited [latencies]" per
// device.
QStringList devices(const TBusStatistics &statistics)
{
    QStringList rows;
    for (const DeviceStatistics *d : statistics.devices()) {
        QStringList latencies;
        // Each latency is written out once per count, so two answers of 20 ms give "20,20".
        for (const auto &[latency, count] : d->latencyCounts)
            for (quint64 i = 0; i < count; ++i)
                latencies << QString::number(latency);
        rows << u"%1: %2 %3 %4 %5 %6 %7 %8 [%9]"_s.arg(d->adr)
                    .arg(d->rx)
                    .arg(d->tx)
                    .arg(d->invalid)
                    .arg(d->requests)
                    .arg(d->answered)
                    .arg(d->timeouts)
                    .arg(d->unsolicited)
                    .arg(latencies.join(u','));
    }
    return rows;
}

} // namespace

class TestBusStatistics : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        const int frame = int(DatagramKind::Frame);
        const int thermometer = int(DatagramKind::Thermometer);
        const int line = int(DatagramKind::Line);
        // Per these rows, a reading is a sign, three digits, a dot, a digit, C and CR, and it may
        // follow other text, even when the second byte is 'a'. Text whose second byte is lower
        // case is expected as Frame; one byte, or upper-case text, as Line.
        QTest::newRow("reading") << QByteArray("+023.5C\r") << thermometer << 23.5;
        QTest::newRow("negative, after text") << QByteArray("T1 -003.5C\r") << thermometer << -3.5;
        QTest::newRow("second byte a, still a reading")
            << QByteArray("xa+100.0C\r") << thermometer << 100.0;
        QTest::newRow("a digit missing") << QByteArray("+23.5C\r") << line << 0.0;
        QTest::newRow("no CR") << QByteArray("+023.5C") << line << 0.0;
        QTest::newRow("lower-case text") << QByteArray("hello\r") << frame << 0.0;
        QTest::newRow("two bytes") << QByteArray("*a") << frame << 0.0;
        QTest::newRow("one byte") << QByteArray("a") << line << 0.0;
        QTest::newRow("upper-case text") << QByteArray("AT\r") << line << 0.0;
    }
    void kinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(double, value);
        QCOMPARE(int(KindOf(bytes)), kind);
        // Non-readings compare as 0.0 through value_or.
        QCOMPARE(ThermometerValue(bytes).value_or(0.0), value);
    }

    // The fields exist as the frame's length allows: an 8-byte frame has no
    // INST.
    void fieldsByLength()
    {
        // Bytes: 0 '*', 1 0x61, 2-3 LEN, 4 ADR, 5 SIG, 6 INST, 7 SUM, 8 CR.
        const QByteArray nine = QByteArray::fromHex("2A61000501022300") + '\r';
        const FrameFields full = FieldsOf(nine);
        QCOMPARE(full.adr, std::optional<quint8>(1));
        QCOMPARE(full.sig, std::optional<quint8>(2));
        QCOMPARE(full.inst, std::optional<quint8>(0x23));
        // ADR and SIG appear once byte 4 or 5 is present, but INST at byte 6 is expected only in
        // the full 9-byte frame.
        QVERIFY(!FieldsOf(nine.first(8)).inst);
        QVERIFY(FieldsOf(nine.first(6)).sig && !FieldsOf(nine.first(5)).sig);
        QVERIFY(FieldsOf(nine.first(5)).adr && !FieldsOf(nine.first(4)).adr);
    }

    void devices_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("answered, and at the timeout exactly")
            << u"Tf1@0 Rf1@20 Tf1@2000 Rf1@3000"_s << QStringList{u"1: 2 2 0 2 2 0 0 [20,1000]"_s};
        QTest::newRow("late: a timeout and an unsolicited answer")
            << u"Tf1@0 Rf1@1001"_s << QStringList{u"1: 1 1 0 1 0 1 1 []"_s};
        QTest::newRow("a second request before the answer")
            << u"Tf1@0 Tf1@100 Rf1@150"_s << QStringList{u"1: 1 2 0 2 1 1 0 [50]"_s};
        QTest::newRow("unsolicited, and a second answer")
            << u"Rf1@0 Tf1@10 Rf1@20 Rf1@30"_s << QStringList{u"1: 3 1 0 1 1 0 2 [10]"_s};
        QTest::newRow("open at the end") << u"Tf1@0"_s << QStringList{u"1: 0 1 0 1 0 1 0 []"_s};
        QTest::newRow("invalid frames count, pair nothing")
            << u"Tf1@0 Rx1@5 Tx1@6 Rf1@10"_s << QStringList{u"1: 1 1 2 1 1 0 0 [10]"_s};
        QTest::newRow("no times: only rx, tx and invalid")
            << u"Tf1 Rf1 Rx1 Rf1"_s << QStringList{u"1: 2 1 1 0 0 0 0 []"_s};
        QTest::newRow("devices interleaved")
            << u"Tf1@0 Tf2@1 Tf3@2 Rf2@30 Rf1@40 Rt@41 Tf2@50 Rf2@2000"_s
            << QStringList{u"1: 1 1 0 1 1 0 0 [40]"_s, u"2: 2 2 0 2 1 1 1 [29]"_s,
                           u"3: 0 1 0 1 0 1 0 []"_s};
    }
    void devices()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        QCOMPARE(::devices(run(steps)), expected);
    }

    // On a live bus a request times out once the timeout has passed, before
    // anything else comes.
    void openRequestsExpireAsTimePasses()
    {
        TBusStatistics statistics;
        const QByteArray request = frame(1);
        statistics.add(Datagram{Direction::Tx, request, true, T0});
        // Exactly 1000 ms after the request is not yet a timeout; 1001 ms is.
        statistics.expire(T0 + 1000);
        QCOMPARE(statistics.devices().front()->timeouts, 0u);
        statistics.expire(T0 + 1001);
        QCOMPARE(statistics.devices().front()->timeouts, 1u);
        // finish does not count an already expired request a second time.
        statistics.finish();
        QCOMPARE(statistics.devices().front()->timeouts, 1u);
    }

    // Each row knows its part: the answer its latency and request, the
    // request its answer, and a late or missing answer leaves its request
    // timed out.
    void rowsPair()
    {
        TLogPairing pairing;
        const QByteArray one = frame(1);
        const QByteArray two = frame(2);
        const QList<Datagram> rows{{Direction::Tx, one, true, T0},
                                   {Direction::Tx, two, true, T0 + 1},
                                   {Direction::Rx, one, true, T0 + 37},
                                   {Direction::Rx, one, true, T0 + 40},
                                   {Direction::Tx, one, true, T0 + 100},
                                   {Direction::Rx, two, true, T0 + 1500},
                                   {Direction::Rx, one, true, Datagram::NoTime}};
        for (const Datagram &row : rows)
            pairing.add(row);
        using Role = RowPairing::Role;
        const auto role = [&pairing](quint64 row) { return pairing.at(row).role; };
        QCOMPARE(role(0), Role::AnsweredRequest);
        QCOMPARE(pairing.at(0).partner, 2u);
        QCOMPARE(role(2), Role::Answer);
        QCOMPARE(pairing.at(2).partner, 0u);
        QCOMPARE(pairing.at(2).latencyMs, 37);
        // Row 3 is a second answer to address 1, whose request row 0 was already answered by row
        // 2.
        QCOMPARE(role(3), Role::Unsolicited);
        // Row 5 arrives 1499 ms after row 1, past the 1000 ms timeout.
        QCOMPARE(role(1), Role::TimedOutRequest);
        QCOMPARE(role(5), Role::Unsolicited);
        QCOMPARE(role(4), Role::OpenRequest);
        // Row 6 has no time, so it takes no part in pairing.
        QCOMPARE(role(6), Role::None);
        // Row 4 was sent at T0 + 100; 1101 - 100 = 1001 ms is past the timeout.
        QVERIFY(pairing.expire(T0 + 1101));
        QCOMPARE(role(4), Role::TimedOutRequest);
        pairing.clear();
        QCOMPARE(role(0), Role::None);
    }

    // A shorter timeout turns the same answers late.
    void theTimeoutIsASetting()
    {
        // 250 ms is past the 200 ms timeout, so the answer becomes a timeout and an unsolicited
        // answer.
        QCOMPARE(::devices(run(u"Tf1@0 Rf1@250"_s, 200)), QStringList{u"1: 1 1 0 1 0 1 1 []"_s});
    }

    // Nearest rank: the ⌈n/2⌉-th and ⌈0.95·n⌉-th smallest.
    void latencySummary()
    {
        DeviceStatistics device;
        QVERIFY(!device.latency());
        for (qint64 latency = 20; latency >= 1; --latency)
            device.addLatency(latency);
        std::optional<LatencySummary> summary = device.latency();
        QCOMPARE(summary->min, 1);
        // With n = 20, the median is the ⌈10⌉ = 10th smallest, 10, and p95 is the ⌈19⌉ = 19th
        // smallest, 19.
        QCOMPARE(summary->median, 10);
        QCOMPARE(summary->p95, 19);
        QCOMPARE(summary->max, 20);
        device.latencyCounts = {{7, 1}};
        summary = device.latency();
        // With a single latency, every rank lands on it.
        QCOMPARE(summary->median, 7);
        QCOMPARE(summary->p95, 7);
    }

    void timesAndReadings()
    {
        const TBusStatistics statistics = run(u"Rt Rt@5 Tt@6 Rf1@9 Rt"_s);
        // The two Rt steps without a time are counted as datagrams, but they are skipped for the
        // first and last times.
        QCOMPARE(statistics.datagrams(), 5u);
        QCOMPARE(statistics.firstTime(), T0 + 5);
        QCOMPARE(statistics.lastTime(), T0 + 9);
        // Sent thermometer lines are no readings.
        QCOMPARE(statistics.thermometer()->count, 3u);
        QCOMPARE(statistics.thermometer()->last, 23.5);
        QCOMPARE(statistics.devices().front()->lastSeen, T0 + 9);
        // A run with no thermometer line has no thermometer summary.
        QVERIFY(!run(u"Tf1"_s).thermometer());
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestBusStatistics)
#include "tst_busstatistics.moc"
