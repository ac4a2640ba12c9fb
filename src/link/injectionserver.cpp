/*
 * Serves injection messages from local clients through TPrivateSocketServer, and also holds the
 * blocking client that sends them. readMessages reads only the header without consuming it and
 * takes a message off the buffer only once it is whole. It hands the message to onMessage and
 * answers with four zero bytes. An oversized header or a refused message drops the client. While
 * messages wait unfinished, keepWithinBudget drops the largest holders until the total fits.
 * InjectMessage writes header and message, then waits for the answer.
 */
#include "injectionserver.h"

#include "injectionmessage.h"
#include "privatesocket.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 HeaderSize = InjectionHeaderSize;

} // namespace

TInjectionServer::TInjectionServer(QObject *parent)
    : QObject(parent),
      m_sockets(new TPrivateSocketServer(
          MaximumClients,
          QStringLiteral("Another Tarvel Terminal already listens on %1; bytes injected from "
                         "other programs go to it."),
          this))
{
    // Every connection the private socket server accepts is handed here.
    m_sockets->onClient = [this](QLocalSocket *socket) { takeClient(socket); };
}

TInjectionServer::~TInjectionServer()
{
    close();
}

QString TInjectionServer::defaultPath()
{
    // Both the server and InjectMessage callers resolve the path here, so one nonempty variable
    // moves both ends together.
    QString overridden = qEnvironmentVariable("TARVEL_INJECT_SOCKET");
    if (!overridden.isEmpty())
        return overridden;
    return PrivateSocketFolder() + QStringLiteral("/tarvel-terminal.sock");
}

bool TInjectionServer::listen(const QString &path)
{
    return m_sockets->listen(path);
}

void TInjectionServer::close()
{
    m_sockets->close();
}

bool TInjectionServer::isListening() const
{
    return m_sockets->isListening();
}

QString TInjectionServer::path() const
{
    return m_sockets->path();
}

const QString &TInjectionServer::errorString() const
{
    return m_sockets->errorString();
}

void TInjectionServer::takeClient(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        // Messages that arrived whole before the end still count; a
        // message cut off by the end is dropped with the connection.
        readMessages(socket);
        dropClient(socket);
    });
    // Bytes may already be buffered before any readyRead is emitted; reading now handles them.
    readMessages(socket);
}

void TInjectionServer::dropClient(QLocalSocket *socket)
{
    m_sockets->dropClient(socket);
}

// Takes every complete message off the socket's buffer; an incomplete one
// waits there for the rest.
void TInjectionServer::readMessages(QLocalSocket *socket)
{
    // onMessage or dropClient may delete the socket; the guard ends the loop instead of touching
    // it afterwards.
    QPointer<QLocalSocket> guard(socket);
    while (guard && socket->bytesAvailable() >= HeaderSize) {
        char header[HeaderSize];
        // peek leaves the header in place, so a Partial message is inspected again from its start
        // when more bytes come.
        const qint64 peeked = socket->peek(header, HeaderSize);
        const InjectionHead head =
            InspectInjectionHead(QByteArrayView(header, std::max<qint64>(peeked, 0)),
                                 socket->bytesAvailable(), MaximumMessageSize);
        if (head.state == InjectionHead::State::TooLarge) {
            dropClient(socket);
            return;
        }
        if (head.state == InjectionHead::State::Partial) {
            keepWithinBudget();
            return;
        }
        const quint32 count = head.size;
        // Asked only once a message is whole, so a refused message is neither read nor answered.
        if (acceptsMessages && !acceptsMessages()) {
            dropClient(socket);
            return;
        }
        socket->skip(HeaderSize);
        const QByteArray message = socket->read(count);
        if (onMessage)
            onMessage(message);
        // onMessage may have dropped or disconnected the socket, so the answer goes only to one
        // still connected.
        if (guard && socket->state() == QLocalSocket::ConnectedState) {
            static constexpr char answer[HeaderSize] = {0, 0, 0, 0};
            socket->write(answer, HeaderSize);
        }
    }
}

// Clients that stall in the middle of messages must not hold memory without
// bound: while their unfinished messages together pass the budget, the
// client holding the most goes.
void TInjectionServer::keepWithinBudget()
{
    // A client's unread bytes are its unfinished message, since whole ones were already taken off.
    const auto held = [](const QLocalSocket *socket) { return socket->bytesAvailable(); };
    for (;;) {
        const std::vector<QLocalSocket *> &clients = m_sockets->clients();
        qint64 total = 0;
        for (const QLocalSocket *client : clients)
            total += held(client);
        if (total <= PartialMessageBudget)
            return;
        // The clients list is read again each round. Example with the 32 MiB budget: clients
        // holding 20, 10 and 5 MiB total 35 MiB, so the 20 MiB one goes and 15 MiB remain.
        dropClient(*std::max_element(
            clients.begin(), clients.end(),
            [&held](const QLocalSocket *a, const QLocalSocket *b) { return held(a) < held(b); }));
    }
}

namespace {

bool refuse(QString *whyNot, const QString &reason)
{
    if (whyNot)
        *whyNot = reason;
    return false;
}

} // namespace

bool InjectMessage(const QString &path, QByteArrayView message, int timeoutMs, QString *whyNot)
{
    // Checked before connecting, since the server would drop the connection on such a header
    // without an answer.
    if (quint64(message.size()) > TInjectionServer::MaximumMessageSize)
        return refuse(whyNot, QStringLiteral("The message is larger than %1 bytes.")
                                  .arg(TInjectionServer::MaximumMessageSize));
    // Started before connecting, so the writes and the wait for the answer share whatever time the
    // connection left.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (!ConnectToPrivateSocket(socket, path, timeoutMs,
                                QStringLiteral("No running Tarvel Terminal"), whyNot))
        return false;

    uchar header[HeaderSize];
    qToLittleEndian<quint32>(quint32(message.size()), header);
    socket.write(reinterpret_cast<const char *>(header), HeaderSize);
    socket.write(message.data(), message.size());
    const QString noAnswer = QStringLiteral("The program on %1 did not answer.").arg(path);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return refuse(whyNot, noAnswer);
    }
    // Any four bytes count as the answer; their value is not checked.
    while (socket.bytesAvailable() < HeaderSize) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return refuse(whyNot, noAnswer);
    }
    return true;
}
