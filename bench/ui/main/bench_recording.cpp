// Figures of recording, on a pseudo-terminal pair made by socat whose far
// end is fed by cat from a traffic file (so the feeding costs this program
// nothing):
// - the session draining the link with recording off and on: drain rate,
//   CPU seconds (user + system, the recorder's writing thread included) per
//   MB and growth of the peak resident memory per MB (target: the rate with
//   recording at least 0.8 times the rate without; the newer one 0.9);
// - the recorder without a window (the program with --record) against a
//   plain reader (head -c) of the same link: the rate at which cat gets its
//   bytes taken (target: at least 0.8 times the plain reader's; recording
//   to pcapng, 0.9);
// - the recorder's resident memory after a long run, to XML and to pcapng
//   (target: at most 20 MB
//   after 1 GB), its file rotated every 100 MB and the parts removed.
//
// The traffic is numbered CR lines of 24 bytes and 12-byte format-97 frames,
// one after the other. TARVEL_BENCH_MB sets the size of the short runs
// (default 10), TARVEL_BENCH_LONG_MB that of the long one (default 1024;
// 0 skips it), TARVEL_BENCH_PAIRS how many times the plain reader and the
// recorder, and the session without and with recording, run in turns
// (default 5). MB = 10^6 bytes. Exits 0 whatever the figures are, and
// with a note and no figures where socat is not installed.

#include "benchfigures.h"
#include "benchptylink.h"
#include "capture/capturerecorder.h"
#include "session/terminalsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double MinRatio = 0.8;
// The session's target since the traffic path was made one: recording on at
// least 0.9 times as fast as recording off, shown beside the first; the
// recorder's to pcapng, which needs no formatting, the same.
constexpr double NewMinSessionRatio = 0.9;
constexpr double MaxRecorderMegabytes = 20;

QByteArray trafficBlock(quint64 bytes)
{
    const QByteArray frame = QByteArray::fromHex("2A610008010223148107AA0D");
    QByteArray block;
    block.reserve(qsizetype(bytes) + 64);
    for (int i = 0; quint64(block.size()) < bytes; ++i)
        block += "L" + QByteArray::number(i).rightJustified(10, '0') + " temperature\r" + frame;
    block.truncate(qsizetype(bytes));
    return block;
}

// Starts cat writing the file `times` over to the link's peer.
void feed(const BenchPtyLink &link, QProcess &feeder, const QString &traffic, int times = 1)
{
    QStringList files;
    for (int i = 0; i < times; ++i)
        files << traffic;
    feeder.setStandardOutputFile(link.peerPath());
    feeder.start(QStringLiteral("cat"), files);
    feeder.waitForStarted();
}

struct SessionRun
{
    double seconds = 0;
    double cpu = 0;
    double memory = 0;
    bool complete = false;
};

// The session drains the link until every byte is in; with a file name,
// every datagram is recorded to it.
SessionRun sessionRun(const QString &folder, const QString &traffic, quint64 bytes,
                      const QString &recording)
{
    SessionRun run;
    BenchPtyLink link(folder);
    TTerminalSession session;
    TCaptureRecorder recorder;
    if (!recording.isEmpty()) {
        recorder.Start(recording);
        QObject::connect(&session, &TTerminalSession::datagramsArrived, &recorder,
                         qOverload<const DatagramBatch &>(&TCaptureRecorder::Append));
    }
    pugi::xml_node node = session.config().root().append_child("connection");
    node.append_attribute("type") = "serial";
    node.append_attribute("port") = BenchPtyLink::PortNumber;
    node.append_attribute("baudrate") = 115200;
    session.OpenConnection(node);

    ResetPeakMemory();
    const qint64 peakBefore = StatusBytes("VmHWM");
    const double cpuBefore = CurrentCpuTime().total();

    quint64 received = 0;
    QEventLoop loop;
    QObject::connect(&session, &TTerminalSession::received, &loop, [&](qsizetype count) {
        received += quint64(count);
        if (received >= bytes)
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    QProcess feeder;
    clock.start();
    feed(link, feeder, traffic);
    loop.exec();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    recorder.Stop();
    run.cpu = CurrentCpuTime().total() - cpuBefore;
    run.memory = double(StatusBytes("VmHWM") - peakBefore);
    run.complete = received >= bytes;
    feeder.waitForFinished(5000);
    return run;
}

// How long the feeder takes to hand the traffic to the reader of the link.
double feedSeconds(const BenchPtyLink &link, const QString &traffic, int times)
{
    QElapsedTimer clock;
    QProcess feeder;
    clock.start();
    feed(link, feeder, traffic, times);
    while (!feeder.waitForFinished(200))
        QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e9;
}

QProcessEnvironment recorderEnvironment(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVEL_COM_DIR"), folder);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

double plainReaderSeconds(const QString &folder, const QString &traffic, quint64 bytes)
{
    BenchPtyLink link(folder);
    QProcess head;
    head.setStandardOutputFile(QStringLiteral("/dev/null"));
    head.start(QStringLiteral("head"),
               {QStringLiteral("-c"), QString::number(bytes), link.portPath()});
    head.waitForStarted();
    QThread::msleep(200);
    const double seconds = feedSeconds(link, traffic, 1);
    head.waitForFinished(10000);
    return seconds;
}

struct RecorderRun
{
    double seconds = 0;
    qint64 resident = -1;
    qint64 anonymous = -1;
    qint64 peak = -1;
    QByteArray status;
};

RecorderRun recorderRun(const QString &folder, const QString &traffic, int times,
                        const QString &recording)
{
    RecorderRun run;
    BenchPtyLink link(folder);
    QProcess recorder;
    recorder.setProcessEnvironment(recorderEnvironment(folder));
    recorder.start(QStringLiteral(TARVEL_PROGRAM),
                   {QStringLiteral("--record"), recording, QStringLiteral("--serial"),
                    QStringLiteral("COM%1").arg(BenchPtyLink::PortNumber), QStringLiteral("--baud"),
                    QStringLiteral("115200"), QStringLiteral("--size-limit"),
                    QStringLiteral("100")});
    recorder.waitForStarted();
    QThread::msleep(500);
    // Parts rotated away are removed as they come, so that a long run
    // does not fill the disk.
    QTimer cleaner;
    QObject::connect(&cleaner, &QTimer::timeout, [&recording] {
        const QFileInfo info(recording);
        for (const QString &part : info.dir().entryList(
                 {info.completeBaseName() + QStringLiteral(".*.") + info.suffix()}))
            QFile::remove(info.dir().filePath(part));
    });
    cleaner.start(1000);
    run.seconds = feedSeconds(link, traffic, times);
    QThread::msleep(1000);
    const QString pid = QString::number(recorder.processId());
    run.resident = StatusBytes("VmRSS", pid);
    run.anonymous = StatusBytes("RssAnon", pid);
    run.peak = StatusBytes("VmHWM", pid);
    recorder.terminate();
    recorder.waitForFinished(30000);
    run.status = recorder.readAllStandardError().trimmed();
    return run;
}

const char *verdict(bool pass)
{
    return pass ? "ok" : "MISSED";
}

// The median of the pairs' ratios against the target, and their range;
// then against the newer target, where there is one.
void printMedian(std::vector<double> ratios, double newTarget = 0)
{
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.at(ratios.size() / 2);
    std::printf("ratio median %.2f, %.2f to %.2f over %zu pairs (target >= %.1f) %s", median,
                ratios.front(), ratios.back(), ratios.size(), MinRatio,
                verdict(median >= MinRatio));
    if (newTarget > 0)
        std::printf("; new target >= %.1f %s", newTarget, verdict(median >= newTarget));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!SocatInstalled())
        return 0;
    const auto bytes = quint64(EnvironmentNumber("TARVEL_BENCH_MB", 10) * Megabyte);
    const auto longMegabytes = qint64(EnvironmentNumber("TARVEL_BENCH_LONG_MB", 1024));
    QTemporaryDir dir;
    const QString folder = dir.path();
    qputenv("TARVEL_COM_DIR", QFile::encodeName(folder));
    const QString traffic = dir.filePath(QStringLiteral("traffic.bin"));
    {
        QFile file(traffic);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(trafficBlock(bytes));
    }
    const double mb = double(bytes) / Megabyte;
    std::printf("recording, pseudo-terminal, %.0f MB of traffic\n\n", mb);

    // Rates swing with the machine's state, so the runs to compare go in
    // turns and the ratio of each pair counts.
    const int pairs = int(std::max(1.0, EnvironmentNumber("TARVEL_BENCH_PAIRS", 5)));
    std::printf("session                 recording off   recording on\n");
    std::vector<double> sessionRatios;
    // CPU and memory of the first pair: later runs reuse memory the earlier
    // ones left to the process.
    SessionRun first[2];
    bool complete = true;
    for (int pair = 0; pair < pairs; ++pair) {
        const SessionRun off = sessionRun(folder, traffic, bytes, {});
        const SessionRun on =
            sessionRun(folder, traffic, bytes, dir.filePath(QStringLiteral("s.xml")));
        if (pair == 0) {
            first[0] = off;
            first[1] = on;
        }
        complete = complete && off.complete && on.complete;
        sessionRatios.push_back(off.seconds / on.seconds);
        std::printf("drain rate (MB/s)       %13.1f   %12.1f   ratio %.2f\n", mb / off.seconds,
                    mb / on.seconds, sessionRatios.back());
    }
    printMedian(sessionRatios, NewMinSessionRatio);
    std::printf("CPU s per MB            %13.4f   %12.4f   (first pair)\n", first[0].cpu / mb,
                first[1].cpu / mb);
    std::printf("peak memory per MB (MB) %13.2f   %12.2f   (first pair)\n", first[0].memory / bytes,
                first[1].memory / bytes);
    std::printf("every byte in           %13s\n\n", complete ? "yes" : "NO");

    // The plain reader, the recorder to XML and to pcapng, in turns.
    std::printf("recorder without a window   plain reader   to XML   to pcapng\n");
    std::vector<double> ratios;
    std::vector<double> pcapngRatios;
    RecorderRun recorder;
    RecorderRun pcapngRecorder;
    for (int pair = 0; pair < pairs; ++pair) {
        const double plain = plainReaderSeconds(folder, traffic, bytes);
        recorder = recorderRun(folder, traffic, 1, dir.filePath(QStringLiteral("r.xml")));
        pcapngRecorder = recorderRun(folder, traffic, 1, dir.filePath(QStringLiteral("r.pcapng")));
        ratios.push_back(plain / recorder.seconds);
        pcapngRatios.push_back(plain / pcapngRecorder.seconds);
        std::printf("drain rate (MB/s)           %12.1f   %6.1f   %9.1f   ratios %.2f %.2f\n",
                    mb / plain, mb / recorder.seconds, mb / pcapngRecorder.seconds, ratios.back(),
                    pcapngRatios.back());
    }
    std::printf("to XML: ");
    printMedian(ratios);
    std::printf("to pcapng: ");
    printMedian(pcapngRatios, NewMinSessionRatio);
    for (const RecorderRun *run : {&recorder, &pcapngRecorder})
        std::printf("resident memory (MiB), %-6s %8.1f (anonymous %.1f)\n",
                    run == &recorder ? "XML" : "pcapng", double(run->resident) / (1024.0 * 1024.0),
                    double(run->anonymous) / (1024.0 * 1024.0));
    std::printf("last status: %s\n\n", recorder.status.split('\n').last().constData());

    const int times = int(std::max<qint64>(1, longMegabytes * 1000000 / qint64(bytes)));
    for (const char *longName : {"long.xml", "long.pcapng"}) {
        if (longMegabytes <= 0)
            break;
        const RecorderRun longRun =
            recorderRun(folder, traffic, times, dir.filePath(QString::fromLatin1(longName)));
        std::printf("%s: ", longName);
        const double resident = double(longRun.resident) / (1024.0 * 1024.0);
        std::printf("recorder, long run of %.0f MB: %.1f MB/s, resident %.1f MiB (anonymous "
                    "%.1f MiB), peak %.1f MiB (target <= %.0f MiB) %s\n",
                    double(times) * mb, double(times) * mb / longRun.seconds, resident,
                    double(longRun.anonymous) / (1024.0 * 1024.0),
                    double(longRun.peak) / (1024.0 * 1024.0), MaxRecorderMegabytes,
                    verdict(resident <= MaxRecorderMegabytes));
        std::printf("last status: %s\n", longRun.status.split('\n').last().constData());
    }
    return 0;
}
