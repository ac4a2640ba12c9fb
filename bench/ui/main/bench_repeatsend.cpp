// Sending the send line again and again into a TCP peer on 127.0.0.1: for
// periods of 10, 20 and 100 ms, the mean period the peer sees against the
// one asked for, the longest gap between two arrivals and how late a
// 1 ms probe timer got meanwhile (the window must keep responding).

#include "core/repeatsender.h"
#include "ui/common/messagebox.h"
#include "ui/main/mainwindow.h"
#include "ui/presets/repeatsend.h"

#include "ui/common/answermodal.h"
#include "ui/main/tcplink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The number of sends is RunSeconds * 1000 / period: 500 at 10 ms, 50 at 100 ms. The run may last
// three times RunSeconds before it is cut off.
constexpr int RunSeconds = 5;

// firingErrorMs is taken at the repeater's fired signal and meanErrorMs at the peer. Comparing the
// two separates the timer's error from the delay of the link.
struct Figures
{
    double meanErrorMs = 0;
    double firingErrorMs = 0;
    double longestGapMs = 0;
    double worstProbeDelayMs = 0;
    qsizetype arrivals = 0;
};

// The mean time between the events minus the period, in ms.
double meanPeriodError(const QList<qint64> &times, std::chrono::milliseconds period)
{
    if (times.size() < 2)
        return 0;
    // Times are in ns, over size - 1 intervals. For example, 501 arrivals spanning 5,000,500,000
    // ns give a mean of 10,001,000 ns, which is an error of 0.001 ms at a 10 ms period.
    const double mean = double(times.back() - times.front()) / double(times.size() - 1);
    return mean / 1e6 - double(period.count());
}

Figures measure(TfMainTarvelTerm &window, QTcpSocket &peer, std::chrono::milliseconds period)
{
    const int count = int(RunSeconds * 1000 / period.count());
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    const auto reading = QObject::connect(&peer, &QTcpSocket::readyRead, &peer, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Each send is a single byte, so every byte counts as one arrival. Bytes that come
        // together in one read share a timestamp and leave zero gaps.
        for (qsizetype n = peer.readAll().size(); n > 0; --n)
            times << now;
    });
    QList<qint64> firings;
    const auto firing = QObject::connect(&window.lineRepeater(), &TRepeatSender::fired, &peer,
                                         [&] { firings << clock.nsecsElapsed(); });
    qint64 worstProbe = 0;
    qint64 lastProbe = clock.nsecsElapsed();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The probe should fire every 1 ms; anything beyond that is how long the event loop was
        // held up.
        worstProbe = std::max(worstProbe, now - lastProbe - 1'000'000);
        lastProbe = now;
    });
    probe.start(1);

    // The callback fills the repeat-send dialog with the period and count and presses OK. It is
    // set up before the click that opens the dialog.
    AnswerModal<TfRepeatSend>([period, count](TfRepeatSend *dialog) {
        dialog->setSettings({period, count});
        dialog->okButton()->click();
    });
    window.findChild<QPushButton *>(QStringLiteral("bRepeat"))->click();
    // The program's own event loop, as in use; a test's waiting would
    // sleep between its turns.
    QEventLoop loop;
    // The loop ends when the repeater stops after its count, or after 15 s at most.
    QObject::connect(&window.lineRepeater(), &TRepeatSender::stopped, &loop, &QEventLoop::quit);
    QTimer::singleShot(RunSeconds * 3000, &loop, &QEventLoop::quit);
    loop.exec();
    // The last bytes on their way.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    if (times.size() < count)
        std::fprintf(stderr, "only %lld of %d sends arrived\n",
                     static_cast<long long>(times.size()), count);
    probe.stop();
    // The lambdas capture locals by reference while the peer and the repeater outlive this call.
    // Left connected, they would write into a dead frame during the next period.
    QObject::disconnect(reading);
    QObject::disconnect(firing);

    Figures figures;
    figures.arrivals = times.size();
    figures.meanErrorMs = meanPeriodError(times, period);
    figures.firingErrorMs = meanPeriodError(firings, period);
    if (times.size() > 1) {
        for (qsizetype n = 1; n < times.size(); ++n)
            figures.longestGapMs = std::max(figures.longestGapMs, (times[n] - times[n - 1]) / 1e6);
    }
    figures.worstProbeDelayMs = double(worstProbe) / 1e6;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // Anything the window reads or writes by relative path stays in the temporary folder.
    QDir::setCurrent(folder.path());
    // Messages go to stderr instead of waiting for a click, so the run needs no one at the screen.
    SetMessagePresenter([](QWidget *, const QString &text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    TfMainTarvelTerm window;
    window.show();
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QTcpSocket *peer = OpenTcpLink(window, server);
    if (!peer)
        return 1;
    // The text "B" with CR off makes each send exactly one byte, which is what the per-byte
    // counting in measure relies on.
    window.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("B"));
    window.findChild<QCheckBox *>(QStringLiteral("cbCR"))->setChecked(false);

    std::printf("%-8s %10s %14s %14s %14s %18s\n", "period", "arrivals", "mean error",
                "at the timer", "longest gap", "worst loop delay");
    for (const int ms : {10, 20, 100}) {
        const Figures f = measure(window, *peer, std::chrono::milliseconds(ms));
        std::printf("%5d ms %10lld %11.3f ms %11.3f ms %11.2f ms %15.2f ms\n", ms,
                    static_cast<long long>(f.arrivals), f.meanErrorMs, f.firingErrorMs,
                    f.longestGapMs, f.worstProbeDelayMs);
    }
    return 0;
}
