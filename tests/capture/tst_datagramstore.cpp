#include "capture/datagramstore.h"

#include <QTest>

class TestDatagramStore : public QObject
{
    Q_OBJECT

private slots:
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
            // Nothing is left but the last time segment's few bytes.
            QVERIFY(store->memoryUsage() < 64);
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
        // Only the block and entry chunk that the capture still reaches stay.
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
