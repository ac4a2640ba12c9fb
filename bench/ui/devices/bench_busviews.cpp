// Figures of the bus, device by device: the cost of the statistics, the
// devices panel and the log's pairing per 1,000,000 datagrams (target: the
// panel adds under 100 ms of work over a 1,000,000-row log); drawing the plot
// with 1,000,000 points in a series (target: under 40 ms, offscreen); and
// --stats over a recording of TARVEL_BENCH_STATS_MB megabytes of pcapng
// (default 1024; 0 leaves it out). Each timing is the median of
// TARVEL_BENCH_PAIRS runs (default 5). Exits 0 whatever the figures are.

#include "benchfigures.h"
#include "capture/busframe.h"
#include "capture/busstatistics.h"
#include "capture/capturefilewriter.h"
#include "capture/datagrambatch.h"
#include "capture/rowpairing.h"
#include "cli/statisticscommand.h"
#include "ui/devices/devicespanel.h"
#include "ui/plot/plotpoints.h"
#include "ui/plot/plotwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Datagrams = 1'000'000;
constexpr qint64 T0 = 1'797'110'043'517;

QByteArray frame(quint8 adr, quint8 value)
{
    return BusFrame(adr, QByteArray(1, char(value)));
}

// Five devices polled in turn, each answering after a few milliseconds,
// the fifth never; a thermometer line now and then.
std::vector<DatagramBatch> polling(int count)
{
    std::vector<DatagramBatch> batches;
    DatagramBatchBuilder builder;
    qint64 time = T0;
    for (int i = 0; i < count; ++i) {
        const auto adr = quint8(1 + (i / 2) % 5);
        const bool request = i % 2 == 0;
        if (i % 50 == 49)
            builder.append(Direction::Rx, "+023.5C\r", true, time);
        else if (request || adr != 5)
            builder.append(request ? Direction::Tx : Direction::Rx, frame(adr, quint8(i)), true,
                           time);
        time += request ? 3 + i % 7 : 20;
        if (builder.size() == 1000)
            batches.push_back(builder.take());
    }
    if (!builder.isEmpty())
        batches.push_back(builder.take());
    return batches;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(timedMs(work));
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = int(std::max(1.0, EnvironmentNumber("TARVEL_BENCH_PAIRS", 5)));
    const std::vector<DatagramBatch> batches = polling(Datagrams);
    qsizetype count = 0;
    for (const DatagramBatch &batch : batches)
        count += batch.size();
    std::printf("bus views, %lld datagrams in %zu batches, medians of %d runs\n\n",
                static_cast<long long>(count), batches.size(), runs);

    const double statistics = medianMs(runs, [&] {
        TBusStatistics counts;
        for (const DatagramBatch &batch : batches)
            for (const Datagram &datagram : batch)
                counts.add(datagram);
    });
    std::printf("statistics alone              %8.1f ms\n", statistics);

    const double panel = medianMs(runs, [&] {
        TDevicesPanel devices;
        devices.setClock([] { return T0; });
        // A refresh after every batch: more often than the panel's 4 a second.
        for (const DatagramBatch &batch : batches) {
            devices.append(batch);
            devices.refresh();
        }
    });
    std::printf("devices panel, refreshed per batch %8.1f ms (target < 100 ms) %s\n", panel,
                panel < 100 ? "ok" : "MISSED");

    const double pairing = medianMs(runs, [&] {
        TLogPairing rows;
        for (const DatagramBatch &batch : batches)
            for (const Datagram &datagram : batch)
                rows.add(datagram);
    });
    std::printf("log pairing (the Δt column)   %8.1f ms\n", pairing);

    TPlotPoints points;
    for (int i = 0; i < Datagrams; ++i)
        points.append({T0 + i, double(i % 1000) + (i % 7) * 0.5});
    TPlotWidget plot;
    plot.resize(1200, 500);
    plot.setSeries({{QStringLiteral("values"), Qt::blue, &points}});
    plot.setView(T0, T0 + Datagrams);
    QImage canvas(plot.size(), QImage::Format_ARGB32_Premultiplied);
    const double drawing = medianMs(runs, [&] { plot.render(&canvas); });
    std::printf("plot, %d points in view        %8.1f ms (target < 40 ms) %s\n", Datagrams, drawing,
                drawing < 40 ? "ok" : "MISSED");

    const double megabytes = EnvironmentNumber("TARVEL_BENCH_STATS_MB", 1024);
    if (megabytes > 0) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("recording.pcapng"));
        const auto write = [&path, &batches](int copies) {
            TCaptureFileWriter writer(path, CaptureForm::Pcapng);
            for (int copy = 0; copy < copies; ++copy)
                for (const DatagramBatch &batch : batches)
                    for (const Datagram &datagram : batch)
                        writer.append(datagram);
            writer.commit();
        };
        write(1);
        // A file of the size asked for: the same traffic again and again.
        const qint64 once = QFileInfo(path).size();
        const int copies = int(std::max<qint64>(1, qint64(megabytes * Megabyte) / once));
        write(copies);
        FILE *quiet = std::fopen("/dev/null", "w");
        const double seconds =
            timedMs([&] { (void)RunStatisticsCommand(path, 1000, true, quiet, stderr); }) / 1000;
        std::fclose(quiet);
        const double size = double(QFileInfo(path).size()) / Megabyte;
        std::printf("--stats over %.0f MB of pcapng (%.1f M datagrams) %6.2f s, %.0f MB/s\n", size,
                    double(count) * copies / 1e6, seconds, size / seconds);
    }
    return 0;
}
