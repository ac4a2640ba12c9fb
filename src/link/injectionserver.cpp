#include "injectionserver.h"

#include "injectionmessage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 HeaderSize = InjectionHeaderSize;
// How often a server checks that it still listens.
constexpr int WatchIntervalMs = 500;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<struct stat> linkStatus(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

bool isSocketFile(const QString &path)
{
    const std::optional<struct stat> status = linkStatus(path);
    return status && S_ISSOCK(status->st_mode);
}

// The user of the program at the other end of a connected local socket.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool isOurs(std::optional<uid_t> user)
{
    return user == ::geteuid();
}

QString userText(std::optional<uid_t> user)
{
    return user ? QStringLiteral("user %1").arg(*user) : QStringLiteral("an unknown user");
}

// Why the folder cannot hold the socket, or empty when it can: a socket in
// a folder that others may write to could be taken by them before us. A
// missing folder is created private.
QString whyFolderIsNotPrivate(const QString &folder)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("Cannot create the folder %1: %2").arg(folder, systemError());
    const std::optional<struct stat> status = linkStatus(folder);
    if (!status)
        return QStringLiteral("Cannot examine the folder %1: %2").arg(folder, systemError());
    if (S_ISLNK(status->st_mode))
        return QStringLiteral("%1 is a symbolic link, not a private folder.").arg(folder);
    if (!S_ISDIR(status->st_mode))
        return QStringLiteral("%1 is not a folder.").arg(folder);
    if (!isOurs(status->st_uid))
        return QStringLiteral("The folder %1 belongs to %2.").arg(folder, userText(status->st_uid));
    if ((status->st_mode & 077) != 0)
        return QStringLiteral("Other users may use the folder %1 (mode %2); it must be private "
                              "(mode 0700).")
            .arg(folder, QString::number(status->st_mode & 07777, 8));
    return {};
}

// Who accepts on a socket file now. Only a refused connection counts as
// nobody: a server too busy to accept in time is alive all the same, though
// its user is then unknown.
struct Listener
{
    bool present = false;
    std::optional<uid_t> user;
};

Listener listenerOn(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
        const std::optional<uid_t> user = peerUser(probe.socketDescriptor());
        probe.abort();
        return {true, user};
    }
    const QLocalSocket::LocalSocketError error = probe.error();
    return {error != QLocalSocket::ConnectionRefusedError &&
                error != QLocalSocket::ServerNotFoundError,
            std::nullopt};
}

// Why the path cannot be listened on, or empty when it is free. A socket
// file of ours that nobody accepts on is left from a crash and goes.
QString whyPathIsTaken(const QString &path)
{
    const std::optional<struct stat> status = linkStatus(path);
    if (!status)
        return errno == ENOENT ? QString()
                               : QStringLiteral("Cannot examine %1: %2").arg(path, systemError());
    if (!S_ISSOCK(status->st_mode))
        return QStringLiteral("%1 exists and is no socket; it was left alone.").arg(path);
    if (!isOurs(status->st_uid))
        return QStringLiteral("The socket %1 belongs to %2.").arg(path, userText(status->st_uid));
    const Listener listener = listenerOn(path);
    if (!listener.present) {
        QLocalServer::removeServer(path);
        return {};
    }
    if (isOurs(listener.user))
        return QStringLiteral("Another Tarvel Terminal already listens on %1; bytes injected "
                              "from other programs go to it.")
            .arg(path);
    return QStringLiteral("A program of %1 listens on %2.").arg(userText(listener.user), path);
}

// Hands every connection to the injection server as a bare descriptor, so
// that one to be refused never becomes a socket object.
class InjectionListener : public QLocalServer
{
public:
    using QLocalServer::QLocalServer;

    std::function<void(quintptr descriptor)> onIncoming;

protected:
    void incomingConnection(quintptr descriptor) override { onIncoming(descriptor); }
};

} // namespace

TInjectionServer::TInjectionServer(QObject *parent)
    : QObject(parent), m_server(nullptr), m_watch(new QTimer(this))
{
    auto *listener = new InjectionListener(this);
    listener->onIncoming = [this](quintptr descriptor) { takeClient(descriptor); };
    listener->setSocketOptions(QLocalServer::UserAccessOption);
    m_server = listener;
    m_watch->setInterval(WatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &TInjectionServer::keepListening);
}

TInjectionServer::~TInjectionServer()
{
    close();
}

QString TInjectionServer::defaultPath()
{
    QString overridden = qEnvironmentVariable("TARVEL_INJECT_SOCKET");
    if (!overridden.isEmpty())
        return overridden;
    // Empty when the runtime folder there is not the user's own and private.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/tarvel-terminal.sock");
    return QStringLiteral("/tmp/tarvel-terminal-%1/tarvel-terminal.sock").arg(::geteuid());
}

bool TInjectionServer::listen(const QString &path)
{
    close();
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (!startListening(fullPath))
        return false;
    m_path = fullPath;
    m_watch->start();
    return true;
}

bool TInjectionServer::startListening(const QString &path)
{
    m_errorString = whyFolderIsNotPrivate(QFileInfo(path).absolutePath());
    if (m_errorString.isEmpty())
        m_errorString = whyPathIsTaken(path);
    if (!m_errorString.isEmpty())
        return false;
    if (!m_server->listen(path)) {
        m_errorString =
            QStringLiteral("Cannot listen on %1: %2").arg(path, m_server->errorString());
        return false;
    }
    // The server creates the file for the user only (rwx); the execute bit
    // means nothing on a socket.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// The local server stops listening for good when accepting fails (as when
// the process runs out of file descriptors) and removes its socket file;
// the file may also be removed under it. Either way it listens anew, as
// soon as it can.
void TInjectionServer::keepListening()
{
    if (m_server->isListening() && isSocketFile(m_path))
        return;
    m_server->close();
    startListening(m_path);
}

void TInjectionServer::close()
{
    m_path.clear();
    m_watch->stop();
    while (!m_clients.empty())
        dropClient(m_clients.back());
    m_server->close();
}

bool TInjectionServer::isListening() const
{
    return m_server->isListening();
}

QString TInjectionServer::path() const
{
    return m_server->fullServerName();
}

// A client of another user, or one beyond the limit, is disconnected at
// once: it never holds a descriptor for long.
void TInjectionServer::takeClient(quintptr descriptor)
{
    const int handle = int(descriptor);
    if (int(m_clients.size()) >= MaximumClients || !isOurs(peerUser(handle))) {
        ::close(handle);
        return;
    }
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(qintptr(descriptor))) {
        delete socket;
        ::close(handle);
        return;
    }
    m_clients.push_back(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        // Messages that arrived whole before the end still count; a
        // message cut off by the end is dropped with the connection.
        readMessages(socket);
        dropClient(socket);
    });
    readMessages(socket);
}

void TInjectionServer::dropClient(QLocalSocket *socket)
{
    const auto found = std::find(m_clients.begin(), m_clients.end(), socket);
    if (found == m_clients.end())
        return;
    m_clients.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Takes every complete message off the socket's buffer; an incomplete one
// waits there for the rest.
void TInjectionServer::readMessages(QLocalSocket *socket)
{
    QPointer<QLocalSocket> guard(socket);
    while (guard && socket->bytesAvailable() >= HeaderSize) {
        char header[HeaderSize];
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
        if (acceptsMessages && !acceptsMessages()) {
            dropClient(socket);
            return;
        }
        socket->skip(HeaderSize);
        const QByteArray message = socket->read(count);
        if (onMessage)
            onMessage(message);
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
    const auto held = [](const QLocalSocket *socket) { return socket->bytesAvailable(); };
    for (;;) {
        qint64 total = 0;
        for (const QLocalSocket *client : m_clients)
            total += held(client);
        if (total <= PartialMessageBudget)
            return;
        dropClient(*std::max_element(
            m_clients.begin(), m_clients.end(),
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

// Why the message must not go to the socket file, or empty when it may: a
// socket of another user could be a stranger's trap for the bytes.
QString whySocketFileIsNotOurs(const QString &path)
{
    const std::optional<struct stat> status = linkStatus(path);
    if (!status)
        return QStringLiteral("No running Tarvel Terminal listens on %1: %2")
            .arg(path, systemError());
    if (!S_ISSOCK(status->st_mode))
        return QStringLiteral("%1 is no socket.").arg(path);
    if (!isOurs(status->st_uid))
        return QStringLiteral("The socket %1 belongs to %2; nothing was sent.")
            .arg(path, userText(status->st_uid));
    return {};
}

} // namespace

bool InjectMessage(const QString &path, QByteArrayView message, int timeoutMs, QString *whyNot)
{
    if (quint64(message.size()) > TInjectionServer::MaximumMessageSize)
        return refuse(whyNot, QStringLiteral("The message is larger than %1 bytes.")
                                  .arg(TInjectionServer::MaximumMessageSize));
    if (const QString reason = whySocketFileIsNotOurs(path); !reason.isEmpty())
        return refuse(whyNot, reason);
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return refuse(whyNot, QStringLiteral("No running Tarvel Terminal answered on %1: %2")
                                  .arg(path, socket.errorString()));
    const std::optional<uid_t> peer = peerUser(socket.socketDescriptor());
    if (!isOurs(peer))
        return refuse(whyNot, QStringLiteral("A program of %1 listens on %2; nothing was sent.")
                                  .arg(userText(peer), path));

    uchar header[HeaderSize];
    qToLittleEndian<quint32>(quint32(message.size()), header);
    socket.write(reinterpret_cast<const char *>(header), HeaderSize);
    socket.write(message.data(), message.size());
    const QString noAnswer = QStringLiteral("The program on %1 did not answer.").arg(path);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return refuse(whyNot, noAnswer);
    }
    while (socket.bytesAvailable() < HeaderSize) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return refuse(whyNot, noAnswer);
    }
    return true;
}
