// Figures of the log view on the offscreen platform: the time to paint a
// full screen with few and with a million rows, the time to re-wrap a
// million rows on a resize, how fast datagrams pass from the splitter into
// the view, how late the event loop gets while 100,000 datagrams a second
// arrive, what the view keeps per row besides the shared store, and finding
// and filtering over a million rows.

#include "capture/capturingsplitter.h"
#include "capture/datagrammatchcounter.h"
#include "capture/datagramsearcher.h"
#include "core/frame97.h"
#include "ui/main/terminallogview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Every figure below paints or re-wraps at this window size, and printPaint derives its line count
// from it.
constexpr QSize ScreenSize(1280, 1024);
// Bytes handed to ProcessData per call by feed, standing in for one read from the device.
constexpr qsizetype ReadSize = 4096;
constexpr quint64 ManyRows = 1'000'000;
constexpr int RealTimeRate = 100'000;
constexpr int RealTimeSeconds = 3;

// A stream of traffic as a device produces it: format-97 frames with 1 to
// 24 data bytes, and now and then a text line or a thermometer line.
QByteArray makeTraffic(quint64 datagrams, QList<QByteArray> *pieces = nullptr)
{
    // A fixed seed makes every call yield the same traffic, so the million-row stream and the
    // 10,000 live pieces share their first datagrams and runs can be compared.
    QRandomGenerator random(97);
    QByteArray stream;
    for (quint64 i = 0; i < datagrams; ++i) {
        QByteArray datagram;
        // With bounded(10), kind 0 (one draw in ten) gives a thermometer line, kind 1 a status
        // line, and the other eight in ten a frame.
        const quint32 kind = random.bounded(10);
        if (kind == 0) {
            // bounded(10, 99) yields 10 to 98, so every thermometer line has two digits, such as
            // "+047.5C\r".
            datagram = "+0" + QByteArray::number(random.bounded(10, 99)) + ".5C\r";
        } else if (kind == 1) {
            datagram = "STATUS OK " + QByteArray::number(random.bounded(100000)) + '\r';
        } else {
            const int dataLength = 1 + int(random.bounded(24));
            // The length counts the bytes after the length field: the 3 + dataLength random bytes,
            // the checksum and the carriage return. For dataLength 1 it is 6, written as high byte
            // 0 and low byte 6.
            const int length = 3 + dataLength + 2;
            datagram.append(Frame97::Prefix);
            datagram.append(char(Frame97::Format));
            datagram.append(char(length >> 8));
            datagram.append(char(length & 0xFF));
            for (int b = 0; b < 3 + dataLength; ++b)
                datagram.append(char(random.bounded(256)));
            // The checksum is taken over everything appended so far, from the prefix through the
            // last random byte, before the carriage return is added.
            datagram.append(char(FrameChecksum(datagram)));
            datagram.append(char(Frame97::CarriageReturn));
        }
        // When pieces is given, each datagram is also kept on its own, so the live test can send
        // them one by one.
        if (pieces)
            pieces->append(datagram);
        stream.append(datagram);
    }
    return stream;
}

void feed(CapturingSplitter &splitter, const QByteArray &stream)
{
    // The stream is cut into ReadSize slices and the last one holds only the remainder. A
    // 10,000-byte stream goes in as 4096, 4096 and 1808 bytes, all marked Rx.
    for (qsizetype at = 0; at < stream.size(); at += ReadSize)
        splitter.ProcessData(
            QByteArrayView(stream).sliced(at, std::min(ReadSize, stream.size() - at)),
            Direction::Rx, false);
}

// The view as the main window has it: over the capture's store, adding the
// rows of each batch the capture tells it was appended.
struct Log
{
    // The splitter is declared before the view so it is already built when the view's initializer
    // asks it for the store.
    CapturingSplitter splitter;
    TTerminalLogView view{splitter.capture().store()};

    Log()
    {
        // Each batch the capture appends reaches the view's AddPacketRow, so rows enter the view
        // only through this connection.
        QObject::connect(&splitter.capture(), &TCapture::appended, &view,
                         &TTerminalLogView::AddPacketRow);
        view.resize(ScreenSize);
        view.show();
        // Pending show and resize events are handled here, so no first-time layout lands inside a
        // later measurement.
        QCoreApplication::processEvents();
    }

    void fill(const QByteArray &stream)
    {
        // The whole stream is fed between beginUpdate and endUpdate, and the events that follow
        // are processed before fill returns.
        view.beginUpdate();
        feed(splitter, stream);
        view.endUpdate();
        QCoreApplication::processEvents();
    }
};

struct Times
{
    double mean = 0;
    double worst = 0;
};

// Runs step runs times, passing each call its run index, and times each call on its own.
template <typename Step>
Times measure(int runs, Step step)
{
    Times times;
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        clock.start();
        step(i);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Each run adds its share ms / runs, so after the last run mean holds the average. worst
        // only grows from 0.
        times.mean += ms / runs;
        times.worst = std::max(times.worst, ms);
    }
    return times;
}

Times paintTimes(TTerminalLogView &view)
{
    // repaint paints at once rather than scheduling an update, so each of the 100 timed calls
    // covers a full frame.
    return measure(100, [&view](int) { view.viewport()->repaint(); });
}

void printPaint(const char *what, TTerminalLogView &view)
{
    const Times times = paintTimes(view);
    // The row count assumes 16 pixels per line: 1024 / 16 gives 64 if the viewport is the full
    // height.
    const int lines = view.viewport()->height() / 16;
    std::printf("  %-34s %7.3f ms mean, %7.3f ms worst (%d lines of %d bytes shown)\n", what,
                times.mean, times.worst, lines, view.logLayout().bytesPerLine());
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is chosen only when QT_QPA_PLATFORM is unset or empty, so a platform
    // given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Log view, %dx%d pixels, offscreen\n\n", ScreenSize.width(), ScreenSize.height());

    // The million-row stream is built once and fed both to the big view and to the append-rate
    // test.
    const QByteArray traffic = makeTraffic(ManyRows);

    std::printf("Paint time per full-screen frame\n");
    {
        // This small log sits in its own scope and is destroyed before the big one is filled.
        Log log;
        log.fill(makeTraffic(100));
        printPaint("100 rows, at the end:", log.view);
    }
    Log big;
    {
        QElapsedTimer clock;
        clock.start();
        big.fill(traffic);
        std::printf("  (filling %llu rows took %.0f ms)\n", (unsigned long long)big.view.rowCount(),
                    double(clock.elapsed()));
        printPaint("1,000,000 rows, at the end:", big.view);
        big.view.setFocusedRow(qint64(big.view.rowCount() / 2));
        // The events are processed so the move to the middle row takes effect before the middle is
        // painted.
        QCoreApplication::processEvents();
        printPaint("1,000,000 rows, in the middle:", big.view);
    }

    std::printf("\nCopying all of 1,000,000 rows (Ctrl+A, Ctrl+C)\n");
    {
        big.view.selectAll();
        QElapsedTimer clock;
        clock.start();
        const qsizetype textSize = big.view.selectionText().size();
        const double textMs = double(clock.nsecsElapsed()) / 1e6;
        // restart resets the clock, so the brace-notation figure excludes the text conversion.
        clock.restart();
        const qsizetype notationSize = big.view.selectionNotation().size();
        std::printf("  as text: %.0f ms (%lld characters); as brace notation: %.0f ms (%lld)\n",
                    textMs, (long long)textSize, double(clock.nsecsElapsed()) / 1e6,
                    (long long)notationSize);
        // The view goes back to the middle row that the copy step found it on.
        big.view.setFocusedRow(qint64(big.view.rowCount() / 2));
    }

    std::printf("\nResize of 1,000,000 rows (re-wraps every row)\n");
    {
        const QList<int> widths = {900, 1280, 700, 1100};
        // The widths cycle, so every call changes the width and forces a re-wrap. Eight runs use
        // each width twice.
        const Times rewrap = measure(
            8, [&](int i) { big.view.resize(widths[i % widths.size()], ScreenSize.height()); });
        std::printf("  resize call (re-wrap):             %7.1f ms mean, %7.1f ms worst\n",
                    rewrap.mean, rewrap.worst);
        const Times withPaint = measure(8, [&](int i) {
            big.view.resize(widths[i % widths.size()], ScreenSize.height());
            big.view.viewport()->repaint();
        });
        std::printf("  resize and repaint:                %7.1f ms mean, %7.1f ms worst\n",
                    withPaint.mean, withPaint.worst);
        // The full width is restored so the figures that follow are taken at the screen size.
        big.view.resize(ScreenSize);
    }

    std::printf("\nMemory per row\n");
    {
        const double rows = double(big.view.rowCount());
        std::printf("  view's own:   %6.2f bytes per row\n", double(big.view.memoryUsage()) / rows);
        std::printf("  shared store: %6.2f bytes per row (datagram bytes included)\n",
                    double(big.splitter.capture().store()->memoryUsage()) / rows);
    }

    std::printf("\nFind and filter over 1,000,000 rows\n");
    {
        // "STATUS OK 4242" lines: about one row in ten thousand holds them.
        const DatagramSearcher rare(QByteArray("OK 4242"));
        const DatagramSearcher absent(QByteArray("\xFF\xFE\xFD", 3));
        const DatagramFilterIndex &rows = big.view.shownRows();
        // Both searches run over the rows the view currently shows. The absent pattern is timed
        // only three times, since every row is scanned.
        const Times first = measure(10, [&](int) { (void)rare.find(rows, std::nullopt, true); });
        const Times none = measure(3, [&](int) { (void)absent.find(rows, std::nullopt, true); });
        std::printf("  first match from the top:         %7.2f ms mean, %7.2f ms worst\n",
                    first.mean, first.worst);
        std::printf("  no match (every row searched):    %7.2f ms mean, %7.2f ms worst\n",
                    none.mean, none.worst);
        DatagramMatchCounter counter(rows);
        quint64 slices = 0;
        const Times count = measure(3, [&](int) {
            counter.restart(rare);
            // slices counts the calls to step: it starts at 1 and grows each time step returns
            // false. A count that ends on the tenth call leaves slices at 10.
            for (slices = 1; !counter.step(100'000); ++slices) {
            }
        });
        // count and slices are those of the last of the three runs.
        std::printf("  count (%llu matches, %llu slices): %7.2f ms mean, %7.2f ms worst\n",
                    (unsigned long long)counter.count(), (unsigned long long)slices, count.mean,
                    count.worst);

        DatagramFilter tx;
        tx.direction = Direction::Tx;
        DatagramFilter rxValid;
        rxValid.direction = Direction::Rx;
        rxValid.valid = true;
        DatagramFilter address;
        address.address = 0x42;
        // "none" comes twice: once to clear the address filter before Tx, and once to leave the
        // view unfiltered at the end. Tx shows nothing because every datagram fed so far is Rx.
        const QList<std::pair<const char *, DatagramFilter>> filters = {{"Rx and valid", rxValid},
                                                                        {"ADR = 0x42", address},
                                                                        {"none", DatagramFilter()},
                                                                        {"Tx (nothing shown)", tx},
                                                                        {"none", DatagramFilter()}};
        for (const auto &[what, named] : filters) {
            const DatagramFilter &filter = named; // a lambda cannot take a binding
            // A single run, so mean is the time of that filter change including its repaint.
            const Times change = measure(1, [&](int) {
                big.view.setFilter(filter);
                big.view.viewport()->repaint();
            });
            std::printf("  filter change to %-19s %7.1f ms, %llu rows shown\n", what, change.mean,
                        (unsigned long long)big.view.shownRowCount());
        }
    }

    std::printf("\nAppend rate, 1,000,000 datagrams in 4 KiB reads, no event loop\n");
    {
        // A splitter with no view sets the baseline. The gap between the two feeds is put down to
        // the view, per row.
        CapturingSplitter alone;
        QElapsedTimer clock;
        clock.start();
        feed(alone, traffic);
        const double aloneSeconds = double(clock.nsecsElapsed()) / 1e9;

        Log log;
        clock.start();
        // The rows here are added without beginUpdate, one AddPacketRow per batch, as live traffic
        // would add them.
        feed(log.splitter, traffic);
        const double viewSeconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("  splitter into a capture:   %6.2f M datagrams/s\n",
                    double(ManyRows) / aloneSeconds / 1e6);
        std::printf("  and AddPacketRow after it: %6.2f M datagrams/s (%.0f ns per row in the "
                    "view)\n",
                    double(ManyRows) / viewSeconds / 1e6,
                    (viewSeconds - aloneSeconds) / double(ManyRows) * 1e9);
        // Whatever the second feed left queued runs here, before this log goes out of scope.
        QCoreApplication::processEvents();
    }

    std::printf("\nLive traffic: %d datagrams/s for %d s into a shown view\n", RealTimeRate,
                RealTimeSeconds);
    {
        QList<QByteArray> pieces;
        // Only the pieces are kept. The live feed cycles through these 10,000 datagrams.
        makeTraffic(10'000, &pieces);
        Log log;
        int paints = 0;
        struct PaintCounter : QObject
        {
            int *count;
            explicit PaintCounter(int *c) : count(c) {}
            // It counts each paint event of the viewport and returns false, so the paint itself
            // still happens.
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        log.view.viewport()->installEventFilter(&counter);

        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        double worstFeed = 0;
        // The link delivers what has arrived since the last read, like a
        // serial port's data event every millisecond.
        QTimer link;
        link.setTimerType(Qt::PreciseTimer);
        QObject::connect(&link, &QTimer::timeout, [&] {
            QElapsedTimer feedClock;
            feedClock.start();
            // This gives the datagrams owed by now at RealTimeRate. At 250 ms it is 250,000,000 ×
            // 100,000 / 1e9 = 25,000. Over 3 s the product stays near 3e14, well within qint64.
            const qint64 due = clock.nsecsElapsed() * RealTimeRate / 1'000'000'000;
            QByteArray chunk;
            for (; sent < due; ++sent)
                chunk.append(pieces[sent % pieces.size()]);
            log.splitter.ProcessData(chunk, Direction::Rx, false);
            // worstFeed measures each tick's whole ProcessData call, including the view's work on
            // the appended rows.
            worstFeed = std::max(worstFeed, double(feedClock.nsecsElapsed()) / 1e6);
        });
        // A probe that should fire every 5 ms; its lateness is the delay
        // the user would feel.
        constexpr int ProbeInterval = 5;
        QElapsedTimer probeClock;
        double worstLateness = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // Lateness is the time since the last firing minus the 5 ms interval. A firing 7.5 ms
            // after the last counts as 2.5 ms late.
            const double late = double(probeClock.nsecsElapsed()) / 1e6 - ProbeInterval;
            worstLateness = std::max(worstLateness, late);
            probeClock.start();
        });
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, &app, &QApplication::quit);

        link.start(1);
        probe.start(ProbeInterval);
        // The probe clock starts right after the probe timer, so its first firing is measured from
        // its own start.
        probeClock.start();
        stop.start(RealTimeSeconds * 1000);
        // exec runs until the single-shot stop timer calls quit after RealTimeSeconds.
        QApplication::exec();
        link.stop();
        probe.stop();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // Rows are counted before the settle loop, so the rate reflects only the timed interval.
        const quint64 rows = log.view.rowCount();
        // Let the last coalesced repaint happen.
        QElapsedTimer settle;
        settle.start();
        // For 100 ms, events are processed in calls of at most 10 ms each, so a pending coalesced
        // repaint can still run and be counted.
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        std::printf("  rows added:               %llu (%.0f datagrams/s)\n",
                    (unsigned long long)rows, double(rows) / seconds);
        std::printf("  view repaints:            %d (%.0f per second)\n", paints,
                    double(paints) / seconds);
        std::printf("  worst event-loop delay:   %.2f ms (5 ms probe timer's lateness)\n",
                    worstLateness);
        std::printf("  worst single read:        %.2f ms\n", worstFeed);
        // The check is whether the last row's rectangle lies wholly inside the viewport, that is,
        // whether the view stayed at the end while rows arrived.
        std::printf("  last row in view after:   %s\n",
                    log.view.viewport()->rect().contains(log.view.rowRect(log.view.rowCount() - 1))
                        ? "yes"
                        : "no");
    }
    return 0;
}
