#include "capture/busframe.h"
#include "capture/datagrambatch.h"
#include "ui/devices/devicespanel.h"
#include "ui/devices/devicestablemodel.h"
#include "ui/devices/latencyhistogram.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const qint64 T0 = 1'797'110'043'517;

QByteArray frame(quint8 adr)
{
    return BusFrame(adr);
}

// Requests to each address answered after the latencies given, one after
// the other.
DatagramBatch polling(const QList<std::pair<quint8, qint64>> &answers)
{
    DatagramBatchBuilder builder;
    qint64 time = T0;
    for (const auto &[adr, latency] : answers) {
        const QByteArray bytes = frame(adr);
        builder.append(Direction::Tx, bytes, true, time);
        if (latency >= 0)
            builder.append(Direction::Rx, bytes, true, time + latency);
        time += 2000;
    }
    return builder.take();
}

QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

} // namespace

class TestDevicesPanel : public QObject
{
    Q_OBJECT

private slots:
    // One row per address, the counts and latencies as the statistics have
    // them; sorting by a column sorts by its numbers.
    void rowsFollowTheDatagrams()
    {
        TDevicesPanel panel;
        panel.setClock([] { return T0; });
        panel.append(polling({{2, 30}, {10, 5}, {2, 100}, {10, -1}}));
        panel.refresh();
        auto *view = panel.findChild<QTableView *>(u"tvDevices"_s);
        const QAbstractItemModel *model = view->model();
        QCOMPARE(model->rowCount(), 2);
        using C = TDevicesTableModel;
        QCOMPARE(cell(model, 0, C::AdrHex), u"02h"_s);
        QCOMPARE(cell(model, 1, C::AdrDecimal), u"10"_s);
        QCOMPARE(cell(model, 0, C::Answered), u"2"_s);
        QCOMPARE(cell(model, 0, C::LatencyMin), u"30"_s);
        QCOMPARE(cell(model, 0, C::LatencyMax), u"100"_s);
        // The last request to 10 is still open until the clock passes its
        // timeout.
        QCOMPARE(cell(model, 1, C::TimedOut), u"0"_s);
        panel.setClock([] { return T0 + 7001; });
        panel.refresh();
        QCOMPARE(cell(model, 1, C::TimedOut), u"1"_s);

        // Numbers sort as numbers: 100 ms before 5 ms when descending.
        view->sortByColumn(C::LatencyMax, Qt::DescendingOrder);
        QCOMPARE(cell(model, 0, C::AdrHex), u"02h"_s);
        view->sortByColumn(C::AdrDecimal, Qt::DescendingOrder);
        QCOMPARE(cell(model, 0, C::AdrHex), u"0Ah"_s);

        panel.clear();
        QCOMPARE(model->rowCount(), 0);
    }

    // The chosen device shows its latencies and timeouts; a double-click asks
    // for the log to show its address.
    void theChosenDevice()
    {
        TDevicesPanel panel;
        panel.setClock([] { return T0; });
        panel.append(polling({{7, 3}, {7, 40}, {7, 45}, {7, -1}, {7, 1}}));
        panel.refresh();
        auto *view = panel.findChild<QTableView *>(u"tvDevices"_s);
        view->selectRow(0);
        const auto *histogram = panel.findChild<TLatencyHistogram *>(u"hgLatency"_s);
        QCOMPARE(histogram->buckets(),
                 (std::vector<LatencyBucket>{
                     {1, 2, 1}, {2, 5, 1}, {5, 10, 0}, {10, 20, 0}, {20, 50, 2}}));
        QVERIFY(panel.findChild<QLabel *>(u"lDeviceTimeouts"_s)->text().contains(u'1'));

        QSignalSpy chosen(&panel, &TDevicesPanel::addressChosen);
        const QModelIndex first = view->model()->index(0, 0);
        view->doubleClicked(first);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<quint8>(), quint8(7));
    }

    // The buckets hold every latency once, in the bucket whose bounds hold
    // it, with no gap between the lowest and the highest.
    void bucketsAgainstACount()
    {
        QRandomGenerator random(97);
        std::map<qint64, quint64> counts;
        quint64 total = 0;
        for (int i = 0; i < 2000; ++i) {
            const qint64 latency = qint64(random.bounded(30000)) - 5;
            ++counts[latency];
            ++total;
        }
        const std::vector<LatencyBucket> buckets = LatencyBuckets(counts);
        quint64 summed = 0;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            const LatencyBucket &bucket = buckets[i];
            quint64 inside = 0;
            for (const auto &[latency, count] : counts) {
                if (latency >= bucket.lower && latency < bucket.upper)
                    inside += count;
            }
            QCOMPARE(bucket.count, inside);
            summed += bucket.count;
            if (i > 0 && buckets[i - 1].upper > 0)
                QCOMPARE(bucket.lower, buckets[i - 1].upper);
        }
        QCOMPARE(summed, total);
        QVERIFY(LatencyBuckets({}).empty());
    }
};

QTEST_MAIN(TestDevicesPanel)
#include "tst_devicespanel.moc"
