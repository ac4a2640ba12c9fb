#include "capture/datagramstore.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

namespace {
struct Sent
{
    quint64 length = 0;
    qint64 time = Datagram::NoTime;
};
using Traffic = QList<Sent>;

// Bytes that differ from one datagram to the next and along each, so that
// a datagram read from a wrong place shows.
QByteArray bytesOf(quint64 index, quint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(index * 31 + quint64(i));
    return bytes;
}

void appendTraffic(DatagramStore &store, const Traffic &traffic)
{
    for (const Sent &sent : traffic) {
        const DatagramStore::Index index = store.end();
        store.append(Direction(index % 2), bytesOf(index, sent.length), index % 3 == 0, sent.time);
    }
}

// Compares the datagrams of a range with the traffic appended from its start.
bool sameTraffic(const DatagramRange &range, const Traffic &traffic, qsizetype from)
{
    for (quint64 i = 0; i < range.size(); ++i) {
        const Sent &sent = traffic[from + qsizetype(i)];
        const Datagram d = range.at(i);
        const DatagramStore::Index index = range.begin() + i;
        if (d.direction != Direction(index % 2) || d.valid != (index % 3 == 0) ||
            d.time != sent.time || d.data != bytesOf(index, sent.length)) {
            qWarning() << "datagram" << i << "of the range differs:" << d.data.size() << d.time
                       << "for" << sent.length << sent.time;
            return false;
        }
    }
    return true;
}

Traffic lengths(std::initializer_list<quint64> cycle, int count, qint64 timeStep = 1)
{
    Traffic traffic;
    const std::vector<quint64> pattern(cycle);
    for (int i = 0; i < count; ++i)
        traffic << Sent{pattern[std::size_t(i) % pattern.size()], 1000 + i * timeStep};
    return traffic;
}

Traffic times(std::initializer_list<qint64> cycle, int count)
{
    Traffic traffic;
    const std::vector<qint64> pattern(cycle);
    for (int i = 0; i < count; ++i)
        traffic << Sent{quint64(1 + i % 20), pattern[std::size_t(i) % pattern.size()]};
    return traffic;
}
} // namespace

Q_DECLARE_METATYPE(Traffic)

class TestDatagramStore : public QObject
{
    Q_OBJECT

private slots:
    // Traffic at the edges of how datagrams are packed comes back the same,
    // from a range that starts in the middle of a group once the datagrams
    // before it are let go, and after the store was emptied in the middle of
    // a group.
    void keepsTrafficAtThePackingsEdges_data()
    {
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        constexpr qint64 Min = Datagram::NoTime + 1;
        constexpr qint64 No = Datagram::NoTime;
        constexpr quint64 Block = 256 << 10;
        QTest::addColumn<Traffic>("traffic");
        QTest::newRow("empty datagrams") << lengths({0, 0, 7, 0, 3, 0, 0, 0, 1}, 300);
        QTest::newRow("only empty datagrams") << lengths({0}, 200);
        QTest::newRow("lengths around one byte's reach")
            << lengths({254, 255, 256, 257, 0, 1, 255, 512, 2}, 400);
        QTest::newRow("lengths around a shared block's largest")
            << lengths({Block / 16, 5, Block / 16 + 1, 0, 9, Block / 16 - 1, 300}, 200);
        QTest::newRow("datagrams that do not fit a block's tail")
            << lengths({Block / 16 - 3, 100, 11}, 600);
        QTest::newRow("very long datagrams") << lengths({3 << 20, 4, 0, 12, 5 << 20, 8}, 20);
        QTest::newRow("times 255 ms apart and more")
            << lengths({1, 2, 3}, 300, 255) + lengths({4}, 100, 256) + lengths({5}, 100, 0) +
                   lengths({6}, 100, 128);
        QTest::newRow("times going back") << times({5000, 4999, 4000, 4998, 0, -1, 4997}, 300);
        QTest::newRow("no time among times")
            << times({No, 100, No, No, 101, 355, No, 356, 357, 99}, 300);
        QTest::newRow("a group starting without time") << times({No, No, No, 7, 8, 9}, 64 * 4);
        QTest::newRow("huge time gaps")
            << times({Min, Max, 0, Max - 255, Max, Min, Min + 255, -1'797'110'043'517,
                      1'797'110'043'517, 1'797'110'043'517 + 255, 1'797'110'043'517 + 256},
                     300);

        Traffic many;
        QRandomGenerator random(11);
        qint64 time = 1'797'110'043'517;
        for (int i = 0; i < 150'000; ++i) {
            time +=
                random.bounded(100) == 0 ? qint64(random.bounded(1'000'000)) : random.bounded(4);
            many << Sent{1 + random.bounded(40u), random.bounded(50) == 0 ? No : time};
        }
        QTest::newRow("many groups and blocks") << many;
    }

    void keepsTrafficAtThePackingsEdges()
    {
        QFETCH(Traffic, traffic);
        auto store = std::make_shared<DatagramStore>();
        auto all = std::make_unique<DatagramRange>(store);
        const qsizetype half = traffic.size() / 2 + 5;
        appendTraffic(*store, traffic.first(half));
        DatagramRange rest(store);
        appendTraffic(*store, traffic.sliced(half));
        QCOMPARE(all->size(), quint64(traffic.size()));
        QVERIFY(sameTraffic(*all, traffic, 0));

        all.reset();
        QCOMPARE(store->first(), rest.begin());
        QVERIFY(sameTraffic(rest, traffic, half));

        rest.clear();
        QCOMPARE(store->memoryUsage(), 0u);
        appendTraffic(*store, traffic);
        QCOMPARE(rest.size(), quint64(traffic.size()));
        QVERIFY(sameTraffic(rest, traffic, 0));
    }

    // Many datagrams across block and chunk boundaries, small and large,
    // come back with their direction, bytes and validity.
    void keepsEveryDatagram()
    {
        auto store = std::make_shared<DatagramStore>();
        DatagramRange range(store);
        const auto bytesOf = [](int i) {
            const int size = i % 997 == 0 ? 200000 : 1 + i % 37;
            return QByteArray(size, char('a' + i % 26));
        };
        const int count = 20000;
        for (int i = 0; i < count; ++i)
            store->append(Direction(i % 2), bytesOf(i), i % 3 == 0);
        QCOMPARE(range.size(), quint64(count));
        for (int i = 0; i < count; ++i) {
            const Datagram d = range.at(quint64(i));
            QCOMPARE(d.direction, Direction(i % 2));
            QCOMPARE(d.valid, i % 3 == 0);
            QCOMPARE(d.data, bytesOf(i));
        }
    }

    // Times come back to the millisecond across long gaps, a clock set back,
    // datagrams without a time and the release of earlier datagrams.
    void keepsTimes()
    {
        auto store = std::make_shared<DatagramStore>();
        auto early = std::make_unique<DatagramRange>(store);
        const qint64 start = 1'797'110'043'517;
        constexpr qint64 Minute = 60'000;
        QList<qint64> times;
        qint64 t = start;
        for (int i = 0; i < 5000; ++i) {
            if (i % 7 == 3)
                times << Datagram::NoTime;
            else if (i % 1000 == 999)
                times << (t -= 60 * Minute); // the clock set back an hour
            else if (i % 500 == 250)
                times << (t += 40 * Minute); // a quiet bus
            else
                times << (t += i % 3);
            store->append(Direction::Rx, "x", true, times.last());
        }
        DatagramRange late(store);
        for (int i = 0; i < 5000; ++i) {
            QCOMPARE(store->at(quint64(i)).time, times[i]);
            QCOMPARE(store->at(quint64(i)).hasTime(), times[i] != Datagram::NoTime);
        }

        // Only the second half is still reached; its times stay right.
        for (int i = 0; i < 2500; ++i)
            store->append(Direction::Tx, "y", true, times[i]);
        early.reset();
        QCOMPARE(late.size(), 2500u);
        for (int i = 0; i < 2500; ++i)
            QCOMPARE(late.at(quint64(i)).time, times[i]);
    }

    // A store that no range reaches into any more holds no memory, and its
    // next datagrams land on the pages its first ones had: a recorder that
    // forgets every datagram stays within one region's first pages.
    void anEmptiedStoreStartsAfresh()
    {
        auto store = std::make_shared<DatagramStore>();
        DatagramRange range(store);
        const QByteArray line(100, 'x');
        const char *firstBytes = nullptr;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 1500; ++i)
                store->append(Direction::Rx, line + QByteArray::number(i), true, i);
            const DatagramStore::Index start = range.begin();
            if (!firstBytes)
                firstBytes = range.at(0).data.data();
            QCOMPARE(range.at(0).data.data(), firstBytes);
            QCOMPARE(range.size(), 1500u);
            for (quint64 i = 0; i < 1500; ++i) {
                QCOMPARE(range.at(i).data, line + QByteArray::number(qint64(i)));
                QCOMPARE(range.at(i).time, qint64(i));
            }
            range.clear();
            QCOMPARE(store->memoryUsage(), 0u);
            QCOMPARE(store->first(), start + 1500);
        }
    }

    // The store frees what no range reaches any more and keeps the rest.
    void releasesWhatNoRangeHolds()
    {
        auto store = std::make_shared<DatagramStore>();
        DatagramRange log(store);
        DatagramRange capture(store);
        const QByteArray line(100, 'x');
        for (int i = 0; i < 30000; ++i)
            store->append(Direction::Tx, line, true);
        const std::size_t full = store->memoryUsage();

        capture.clear();
        QCOMPARE(store->memoryUsage(), full);
        QCOMPARE(log.size(), 30000u);
        QCOMPARE(log.at(29999).data, line);

        store->append(Direction::Rx, "after", true);
        QCOMPARE(capture.size(), 1u);
        QCOMPARE(capture.at(0).data, QByteArrayView("after"));

        log.clear();
        // Only the block and chunk of groups that the capture still reaches stay.
        QVERIFY(store->memoryUsage() < full / 2);
        QCOMPARE(capture.at(0).data, QByteArrayView("after"));
        QCOMPARE(store->first(), capture.begin());

        for (int i = 0; i < 10000; ++i)
            store->append(Direction::Rx, line, false);
        QCOMPARE(capture.size(), 10001u);
        QCOMPARE(capture.at(10000).data, line);
        QCOMPARE(log.size(), 10000u);
        QCOMPARE(log.at(0).data, line);
    }
};

QTEST_GUILESS_MAIN(TestDatagramStore)
#include "tst_datagramstore.moc"
