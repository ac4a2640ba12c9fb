#include "privatesocket.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
QString whyPathIsTaken(const QString &path, const QString &takenText)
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
        return takenText.arg(path);
    return QStringLiteral("A program of %1 listens on %2.").arg(userText(listener.user), path);
}

// Hands every connection to the server as a bare descriptor, so that one to
// be refused never becomes a socket object.
class DescriptorListener : public QLocalServer
{
public:
    using QLocalServer::QLocalServer;

    std::function<void(quintptr descriptor)> onIncoming;

protected:
    void incomingConnection(quintptr descriptor) override { onIncoming(descriptor); }
};

// Why the message must not go to the socket file, or empty when it may: a
// socket of another user could be a stranger's trap for the bytes.
QString whySocketFileIsNotOurs(const QString &path, const QString &noServerText)
{
    const std::optional<struct stat> status = linkStatus(path);
    if (!status)
        return QStringLiteral("%1 listens on %2: %3").arg(noServerText, path, systemError());
    if (!S_ISSOCK(status->st_mode))
        return QStringLiteral("%1 is no socket.").arg(path);
    if (!isOurs(status->st_uid))
        return QStringLiteral("The socket %1 belongs to %2; nothing was sent.")
            .arg(path, userText(status->st_uid));
    return {};
}

} // namespace

QString PrivateSocketFolder()
{
    // Empty when the runtime folder there is not the user's own and private.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    return QStringLiteral("/tmp/tarvel-terminal-%1").arg(::geteuid());
}

TPrivateSocketServer::TPrivateSocketServer(int maximumClients, QString takenText, QObject *parent)
    : QObject(parent), m_maximumClients(maximumClients), m_takenText(std::move(takenText)),
      m_server(nullptr), m_watch(new QTimer(this))
{
    auto *listener = new DescriptorListener(this);
    listener->onIncoming = [this](quintptr descriptor) { takeClient(descriptor); };
    listener->setSocketOptions(QLocalServer::UserAccessOption);
    m_server = listener;
    m_watch->setInterval(WatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &TPrivateSocketServer::keepListening);
}

TPrivateSocketServer::~TPrivateSocketServer()
{
    close();
}

bool TPrivateSocketServer::listen(const QString &path)
{
    close();
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    if (!startListening(fullPath))
        return false;
    m_path = fullPath;
    m_watch->start();
    return true;
}

bool TPrivateSocketServer::startListening(const QString &path)
{
    m_errorString = whyFolderIsNotPrivate(QFileInfo(path).absolutePath());
    if (m_errorString.isEmpty())
        m_errorString = whyPathIsTaken(path, m_takenText);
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
void TPrivateSocketServer::keepListening()
{
    if (m_server->isListening() && isSocketFile(m_path))
        return;
    m_server->close();
    startListening(m_path);
}

void TPrivateSocketServer::close()
{
    m_path.clear();
    m_watch->stop();
    while (!m_clients.empty())
        dropClient(m_clients.back());
    m_server->close();
}

bool TPrivateSocketServer::isListening() const
{
    return m_server->isListening();
}

QString TPrivateSocketServer::path() const
{
    return m_server->fullServerName();
}

// A client of another user, or one beyond the limit, is disconnected at
// once: it never holds a descriptor for long.
void TPrivateSocketServer::takeClient(quintptr descriptor)
{
    const int handle = int(descriptor);
    if (int(m_clients.size()) >= m_maximumClients || !isOurs(peerUser(handle))) {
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
    if (onClient)
        onClient(socket);
}

void TPrivateSocketServer::dropClient(QLocalSocket *socket)
{
    const auto found = std::find(m_clients.begin(), m_clients.end(), socket);
    if (found == m_clients.end())
        return;
    m_clients.erase(found);
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

bool ConnectToPrivateSocket(QLocalSocket &socket, const QString &path, int timeoutMs,
                            const QString &noServerText, QString *whyNot)
{
    const auto refuse = [whyNot](const QString &reason) {
        if (whyNot)
            *whyNot = reason;
        return false;
    };
    if (const QString reason = whySocketFileIsNotOurs(path, noServerText); !reason.isEmpty())
        return refuse(reason);
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return refuse(
            QStringLiteral("%1 answered on %2: %3").arg(noServerText, path, socket.errorString()));
    const std::optional<uid_t> peer = peerUser(socket.socketDescriptor());
    if (!isOurs(peer)) {
        socket.abort();
        return refuse(QStringLiteral("A program of %1 listens on %2; nothing was sent.")
                          .arg(userText(peer), path));
    }
    return true;
}
