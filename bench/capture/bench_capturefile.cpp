// Figures of the capture files with 1,000,000 datagrams (12-byte Rx frames
// and Tx text lines): saving beside a plain write of as many bytes; opening
// by the reader alone (a dry run) beside pugixml alone parsing the same file
// into a DOM, in turns (TARVEL_BENCH_PAIRS pairs, default 5; the median
// ratio counts), by the reader and the splitter into a store, and by the
// real main window (offscreen) with its log view; saving as pcapng and
// converting each way with --convert; the CPU time and the peak
// memory of each step, the peak also per MB of the traffic the file holds.

#include "capture/capture.h"
#include "capture/capturefilebatch.h"
#include "capture/capturefilereader.h"
#include "capture/capturingsplitter.h"
#include "cli/captureconversion.h"
#include "core/frame97.h"
#include "ui/main/capturecommands.h"
#include "ui/main/mainwindow.h"
#include "ui/main/progresssimple.h"
#include "ui/main/terminallogview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr quint64 DatagramCount = 1'000'000;

// A line of /proc/self/status in KiB, or -1.
long long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    // The file reports no size: read it whole rather than up to its "end".
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Lets the next VmHWM reading show the peak of the next step alone.
void resetPeak()
{
    ::malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// User and system CPU seconds of the process.
double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Step
{
    const char *name;
    QElapsedTimer timer;
    long long rssBefore;
    double cpuBefore;

    explicit Step(const char *stepName) : name(stepName)
    {
        resetPeak();
        rssBefore = statusKiB("VmRSS");
        cpuBefore = cpuSeconds();
        timer.start();
    }

    [[nodiscard]] double seconds() const { return double(timer.nsecsElapsed()) / 1e9; }
    [[nodiscard]] double cpu() const { return cpuSeconds() - cpuBefore; }
    [[nodiscard]] static double peakMiB() { return double(statusKiB("VmHWM")) / 1024.0; }

    void report(qint64 bytes) const
    {
        const double elapsed = seconds();
        const double peak = peakMiB();
        std::printf("%-44s %8.3f s (CPU %.3f s) %9.1f MB/s   peak %7.1f MiB (+%.1f MiB)\n", name,
                    elapsed, cpu(), double(bytes) / 1e6 / elapsed, peak,
                    peak - double(rssBefore) / 1024.0);
        std::fflush(stdout);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The peak of a step against what opening a file may take: 1.5 MB per MB
// of traffic and 100 MB.
void reportBudget(const Step &step, qint64 trafficBytes)
{
    const double mebibyte = 1024.0 * 1024.0 / 1e6;
    const double peakMB = Step::peakMiB() * mebibyte;
    const double grownMB = peakMB - double(step.rssBefore) / 1024.0 * mebibyte;
    const double trafficMB = double(trafficBytes) / 1e6;
    std::printf("    peak %.1f MB (the step's own %.1f MB, %.2f MB per MB of traffic);"
                " budget 1.5 MB per MB of traffic + 100 MB = %.1f MB\n",
                peakMB, grownMB, grownMB / trafficMB, 1.5 * trafficMB + 100);
}

QByteArray frame(QRandomGenerator &random)
{
    QByteArray f;
    f.append(Frame97::Prefix);
    f.append(char(Frame97::Format));
    f.append(char(0));
    f.append(char(8));
    for (int i = 0; i < 6; ++i)
        f.append(char(random.bounded(256)));
    f.append(char(FrameChecksum(f)));
    f.append(char(Frame97::CarriageReturn));
    return f;
}

// Two of three datagrams are received frames, the third a sent text line.
void fillCapture(CapturingSplitter &splitter)
{
    QRandomGenerator random(2024);
    for (quint64 i = 0; i < DatagramCount; ++i) {
        if (i % 3 == 2)
            splitter.ProcessData("SET " + QByteArray::number(random.bounded(1'000'000)) + '\r',
                                 Direction::Tx, false);
        else
            splitter.ProcessData(frame(random), Direction::Rx, false);
    }
}

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The window keeps its config.xml in the working folder: a scratch one,
    // so that no settings of the developer's (a port to open, a lock) come in.
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath(QStringLiteral("capture.xml"));
    std::printf("Capture of %llu datagrams in %s\n", static_cast<unsigned long long>(DatagramCount),
                qPrintable(path));

    auto source = std::make_unique<CapturingSplitter>();
    fillCapture(*source);
    check(source->datagrams().size() == DatagramCount, "datagrams generated");

    qint64 fileSize = 0;
    {
        const Step step("save (SaveToFile)");
        source->capture().SaveToFile(path);
        fileSize = QFileInfo(path).size();
        step.report(fileSize);
    }
    std::printf("file size %.1f MB\n", double(fileSize) / 1e6);
    {
        QFile file(path);
        check(file.open(QIODevice::ReadOnly), "file readable");
        const QByteArray bytes = file.readAll();
        const Step step("  baseline: plain write of the same bytes");
        QSaveFile out(dir.filePath(QStringLiteral("plain.xml")));
        check(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit(),
              "plain write");
        step.report(fileSize);
    }
    {
        const QString pcapng = dir.filePath(QStringLiteral("capture.pcapng"));
        const Step step("save as pcapng");
        source->capture().SaveToFile(pcapng);
        step.report(QFileInfo(pcapng).size());
        std::printf("pcapng file size %.1f MB (%.2f of the XML)\n",
                    double(QFileInfo(pcapng).size()) / 1e6,
                    double(QFileInfo(pcapng).size()) / double(fileSize));
    }
    source.reset();

    // --convert, each way: the datagrams as stored, nothing cut again.
    {
        const QString pcapng = dir.filePath(QStringLiteral("converted.pcapng"));
        {
            const Step step("convert XML to pcapng (--convert)");
            check(ConvertCaptureFile(path, pcapng, stderr) == 0, "conversion to pcapng");
            step.report(fileSize);
        }
        const Step step("convert pcapng to XML (--convert)");
        check(ConvertCaptureFile(pcapng, dir.filePath(QStringLiteral("back.xml")), stderr) == 0,
              "conversion to XML");
        step.report(QFileInfo(pcapng).size());
    }

    // The reader alone and pugixml alone parsing the same file, in turns.
    bool pairsGiven = false;
    int pairs = qEnvironmentVariableIntValue("TARVEL_BENCH_PAIRS", &pairsGiven);
    if (!pairsGiven || pairs < 1)
        pairs = 5;
    std::vector<double> wallRatios;
    std::vector<double> cpuRatios;
    qint64 trafficBytes = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        double domSeconds = 0;
        double domCpu = 0;
        {
            const Step step("  baseline: pugixml load_file alone");
            pugi::xml_document document;
            check(bool(document.load_file(path.toLocal8Bit().constData())), "pugixml parse");
            step.report(fileSize);
            domSeconds = step.seconds();
            domCpu = step.cpu();
        }
        const Step step("open: reader alone, datagrams decoded");
        const TCaptureFileReader reader(path);
        qint64 traffic = 0;
        const qsizetype handed = reader.HandOver([&traffic](CaptureFileBatch &&batch) {
            for (qsizetype i = 0; i < batch.size(); ++i)
                traffic += batch.data(i).size();
        });
        check(quint64(handed) == DatagramCount, "every datagram read");
        step.report(fileSize);
        trafficBytes = traffic;
        wallRatios.push_back(step.seconds() / domSeconds);
        cpuRatios.push_back(step.cpu() / domCpu);
    }
    std::printf("traffic %.1f MB; reader alone / pugixml alone, median of %d pairs: %.2f of the "
                "time, %.2f of the CPU time\n",
                double(trafficBytes) / 1e6, pairs, median(wallRatios), median(cpuRatios));
    {
        const Step step("open: reader + splitter into a store");
        CapturingSplitter splitter;
        const TCaptureFileReader reader(path);
        const qsizetype steps = splitter.Load(reader, [](qint64) {});
        check(quint64(steps) == DatagramCount, "every datagram handed over");
        check(splitter.datagrams().size() == DatagramCount, "every datagram cut again");
        step.report(fileSize);
        reportBudget(step, trafficBytes);
    }
    {
        TfMainTarvelTerm window;
        window.show();
        QCoreApplication::processEvents();
        TCaptureCommands *commands = &window.captureCommands();
        // Every pass of the event loop while the file opens, with the
        // gauge's position then.
        QElapsedTimer clock;
        QList<std::pair<qint64, int>> passes;
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *progress = qobject_cast<TfProgressSimple *>(widget);
                    progress && progress->isVisible())
                    passes.append({clock.nsecsElapsed(), progress->progress()});
        });
        watcher.start();
        const Step step("open: main window with log view (offscreen)");
        clock.start();
        commands->OpenData(path);
        while (commands->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 total = clock.nsecsElapsed();
        watcher.stop();
        QCoreApplication::processEvents();
        check(window.logView()->rowCount() == DatagramCount, "every row in the log");
        check(window.capture().datagrams().size() == DatagramCount, "every datagram captured");
        step.report(fileSize);
        reportBudget(step, trafficBytes);

        // The longest stretch without a pass of the event loop while the
        // file opens: how long the window could not answer.
        qint64 longestGap = 0;
        const qint64 firstPass = passes.isEmpty() ? total : passes.front().first;
        for (qsizetype i = 1; i < passes.size(); ++i)
            longestGap = std::max(longestGap, passes[i].first - passes[i - 1].first);
        std::printf("    progress window painted after %.1f ms; %lld event-loop passes;"
                    " worst event-loop stall %.1f ms (target 50 ms)\n",
                    double(firstPass) / 1e6, static_cast<long long>(passes.size()),
                    double(longestGap) / 1e6);
    }
    std::printf("VmHWM at the end %.1f MiB\n", double(statusKiB("VmHWM")) / 1024.0);
    return 0;
}
