/*
 * Relays the running window's tap to Wireshark's pipe. It connects to the tap socket first and
 * only then opens the pipe. After that, each chunk from the socket is written as it arrives, until
 * the socket disconnects, a write falls short, or a stop signal comes.
 */
#include "tapcopy.h"

#include "commandline.h"
#include "link/privatesocket.h"
#include "session/stopsignals.h"
#include "session/tapserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

namespace {

constexpr int ConnectTimeoutMs = 5000;
constexpr int CannotTap = 3;

} // namespace

int RunTapCopy(int argc, char *argv[], const QString &pipe)
{
    QCoreApplication app(argc, argv);
    QLocalSocket tap;
    QString whyNot;
    if (!ConnectToPrivateSocket(tap, TTapServer::defaultPath(), ConnectTimeoutMs,
                                QStringLiteral("No running Tarvel Terminal window"), &whyNot)) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + whyNot);
        return CannotTap;
    }
    QFile out(pipe);
    // Unbuffered, so each chunk reaches the reader at once instead of waiting in QFile's buffer.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal: Cannot write \"%1\". %2")
                              .arg(pipe, out.errorString()));
        return CannotTap;
    }
    const TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &app,
                     [] { QCoreApplication::exit(0); });
    const auto copy = [&tap, &out] {
        const QByteArray bytes = tap.readAll();
        // The reader went away: the capture is over.
        if (out.write(bytes) != bytes.size())
            QCoreApplication::exit(0);
    };
    QObject::connect(&tap, &QLocalSocket::readyRead, &app, copy);
    QObject::connect(&tap, &QLocalSocket::disconnected, &app, [] { QCoreApplication::exit(0); });
    // Copies whatever is already waiting; readyRead brings the rest.
    copy();
    return app.exec();
}
