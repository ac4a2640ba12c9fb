/*
 * Qt Test cases for the plot: the point store, the per-column extremes reduction, the plot widget
 * and the plot window with CSV export. Readings go in as text frames such as "+020.0C\r" and field
 * values as bus frames, both fed through a DatagramBatchBuilder. The results are checked by
 * colours in a grab of the widget and by the exported lines. Live mode, pause, panning and
 * autoscale are driven directly with pointsChanged and key clicks.
 */
#include "capture/busframe.h"
#include "capture/datagrambatch.h"
#include "ui/plot/plotpoints.h"
#include "ui/plot/plotwidget.h"
#include "ui/plot/plotwindow.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Base time in milliseconds; the expected CSV timestamps are derived from it.
const qint64 T0 = 1'797'110'043'000;

QByteArray reading(double value)
{
    // Rounds the absolute value to tenths: 20.37 gives 204 tenths and "+020.4C\r", and -3.2 gives
    // 32 tenths and "-003.2C\r".
    const int tenths = int(std::lround(std::abs(value) * 10));
    return (value < 0 ? "-" : "+") + QByteArray::number(tenths / 10).rightJustified(3, '0') + '.' +
           QByteArray::number(tenths % 10) + "C\r";
}

QByteArray answer(quint8 adr, quint8 value)
{
    // The one-byte payload is what the U8 field at that address decodes.
    return BusFrame(adr, QByteArray(1, char(value)));
}

// Whether the image holds a pixel of about the colour.
bool holdsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A tolerance of 40 per channel lets anti-aliased pixels match. The scan stops at the
            // first hit.
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40)
                return true;
        }
    }
    return false;
}

} // namespace

class TestPlot : public QObject
{
    Q_OBJECT

private slots:
    // The per-column extremes agree with going over every point for every
    // column.
    void columnExtremesAgainstBruteForce()
    {
        // A fixed seed makes any failing round reproducible.
        QRandomGenerator random(42);
        TPlotPoints points;
        for (int i = 0; i < 5000; ++i)
            points.append({T0 + qint64(random.bounded(100000)), random.bounded(1000.0) - 500});
        for (int round = 0; round < 20; ++round) {
            // Windows may start up to 5 s before the first point and run past the last one, so
            // empty columns at both ends are covered.
            const qint64 from = T0 + qint64(random.bounded(60000)) - 5000;
            const qint64 to = from + 1 + qint64(random.bounded(60000));
            const int columns = 1 + int(random.bounded(700));
            const std::vector<ColumnExtreme> fast =
                ColumnExtremes(points.points(), from, to, columns);
            QCOMPARE(int(fast.size()), columns);
            for (int column = 0; column < columns; ++column) {
                ColumnExtreme slow;
                for (const PlotPoint &point : points.points()) {
                    // A point's column is (time - from) * columns / (to - from), truncated. For
                    // example, from 0 to 1000 over 7 columns puts time 500 in column 3.
                    if (point.time < from || point.time >= to ||
                        (point.time - from) * columns / (to - from) != column)
                        continue;
                    // The first point in a column sets both extremes; later ones widen them.
                    slow = slow.present ? ColumnExtreme{std::min(slow.min, point.value),
                                                        std::max(slow.max, point.value), true}
                                        : ColumnExtreme{point.value, point.value, true};
                }
                QCOMPARE(fast[std::size_t(column)].present, slow.present);
                QCOMPARE(fast[std::size_t(column)].min, slow.min);
                QCOMPARE(fast[std::size_t(column)].max, slow.max);
            }
        }
    }

    // Points older than the newest go where their time puts them.
    void pointsStayInTimeOrder()
    {
        TPlotPoints points;
        // Out of order, with a duplicate time 30, to check sorted insertion.
        for (const qint64 time : {10, 30, 20, 5, 30})
            points.append({time, double(time)});
        std::vector<qint64> times;
        for (const PlotPoint &point : points.points())
            times.push_back(point.time);
        QCOMPARE(times, (std::vector<qint64>{5, 10, 20, 30, 30}));
        // Looking up time 25 yields the point at 20, and a time before the first point yields
        // none.
        QCOMPARE(points.at(25)->value, 20.0);
        QVERIFY(!points.at(4));
    }

    // Readings and a device's field are drawn offscreen in their colours,
    // and exported as CSV, those in view or all.
    void drawsAndExports()
    {
        TfPlot plot;
        FieldSeries level;
        // The comma in the name checks CSV quoting in the export.
        level.name = u"level, raw"_s;
        level.colour = u"#2ca02c"_s;
        level.adr = 4;
        level.type = FieldType::U8;
        plot.setFieldSeries({level});
        DatagramBatchBuilder builder;
        for (int i = 0; i < 100; ++i) {
            // A reading every 100 ms, from 20.0 upward, and a field value 50 ms later, counting 0
            // to 99.
            builder.append(Direction::Rx, reading(20 + i / 10.0), true, T0 + i * 100);
            builder.append(Direction::Rx, answer(4, quint8(i)), true, T0 + i * 100 + 50);
        }
        // A datagram without a time is left out, so the full export has exactly 200 data lines.
        builder.append(Direction::Rx, reading(99), true, Datagram::NoTime);
        plot.append(builder.take());
        plot.resize(800, 400);
        plot.show();
        // Live, the view comes to the newest point at the next redraw.
        QTRY_VERIFY(plot.plot()->viewEnd() > T0 + 9900 && plot.plot()->viewEnd() < T0 + 20000);
        const QImage image = plot.plot()->grab().toImage();
        // The readings' red and the field's green both appear in the offscreen grab.
        QVERIFY(holdsColour(image, QColor(0xd6, 0x27, 0x28)));
        QVERIFY(holdsColour(image, QColor(0x2c, 0xa0, 0x2c)));

        QTemporaryDir dir;
        plot.plot()->setView(T0 + 1000, T0 + 2000);
        // True exports only the points in view, here [T0+1000, T0+2000).
        plot.ExportCsv(dir.filePath(u"visible.csv"_s), true);
        plot.ExportCsv(dir.filePath(u"all.csv"_s), false);
        QFile visible(dir.filePath(u"visible.csv"_s));
        QVERIFY(visible.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = visible.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("time,series,value"));
        // Ten readings and ten field values in [1 s, 2 s), in time order.
        QCOMPARE(lines.size(), 1 + 20 + 1);
        // Reading 10 is 21.0 and is written as "21".
        QCOMPARE(lines[1], QByteArray("2026-12-12T21:14:04.000Z,Teploměr,21"));
        QCOMPARE(lines[2], QByteArray("2026-12-12T21:14:04.050Z,\"level, raw\",10"));
        QFile all(dir.filePath(u"all.csv"_s));
        QVERIFY(all.open(QIODevice::ReadOnly));
        QCOMPARE(all.readAll().count('\n'), 1 + 200);
    }

    // Live, the view follows the newest point; paused or panned it stays,
    // and Home goes live again.
    void liveAndPaused()
    {
        TPlotWidget widget;
        TPlotPoints points;
        // The widget reads the store through the pointer, so pointsChanged must follow each
        // append.
        widget.setSeries({{u"s"_s, Qt::blue, &points}});
        points.append({T0, 1});
        widget.pointsChanged();
        QVERIFY(widget.isLive());
        QVERIFY(widget.viewEnd() > T0 && widget.viewStart() <= T0);
        widget.setPaused(true);
        points.append({T0 + 120000, 2});
        widget.pointsChanged();
        // Paused, the view does not move to the new point.
        QVERIFY(widget.viewEnd() < T0 + 120000);
        QTest::keyClick(&widget, Qt::Key_Home);
        QVERIFY(widget.isLive());
        QVERIFY(widget.viewEnd() > T0 + 120000);
        // Panning with Left leaves live mode.
        QTest::keyClick(&widget, Qt::Key_Left);
        QVERIFY(!widget.isLive());
        // Autoscale fits the values in view with a margin.
        widget.goLive();
        const auto [low, high] = widget.valueRange();
        QVERIFY(low < 2 && high > 2);
    }
};

QTEST_MAIN(TestPlot)
#include "tst_plot.moc"
