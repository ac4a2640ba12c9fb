/*
 * Feeds pcapng to local clients. Each new client gets the encoder's head. After that, Append
 * encodes each live batch once into m_packets and writes the same bytes to every client. Clients
 * are only written to: one whose backlog would pass MaximumBacklog, or whose write falls short, is
 * dropped.
 */
#include "tapserver.h"

#include "capture/datagrambatch.h"
#include "link/injectionserver.h"
#include "link/privatesocket.h"

#include <QFileInfo>
#include <QLocalSocket>

#include <vector>

TTapServer::TTapServer(QObject *parent)
    : QObject(parent),
      m_sockets(new TPrivateSocketServer(
          MaximumClients, QStringLiteral("Another Tarvel Terminal window is tapped on %1 already."),
          this))
{
    m_sockets->onClient = [this](QLocalSocket *socket) { takeClient(socket); };
}

TTapServer::~TTapServer() = default;

QString TTapServer::defaultPath()
{
    return QFileInfo(TInjectionServer::defaultPath()).absolutePath() +
           QStringLiteral("/tarvel-terminal-tap.sock");
}

bool TTapServer::listen(const QString &path)
{
    return m_sockets->listen(path);
}

const QString &TTapServer::errorString() const
{
    return m_sockets->errorString();
}

int TTapServer::clientCount() const
{
    return int(m_sockets->clients().size());
}

void TTapServer::takeClient(QLocalSocket *socket)
{
    // A client only listens: whatever it says is let go.
    connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QLocalSocket::disconnected, this,
            [this, socket] { m_sockets->dropClient(socket); });
    send(socket, m_encoder.head());
}

void TTapServer::Append(const DatagramBatch &batch)
{
    // Loaded batches, and batches with no one listening, are skipped before any encoding.
    if (!batch.isLive() || m_sockets->clients().empty())
        return;
    m_packets.resize(0);
    for (const Datagram &datagram : batch)
        m_encoder.append(m_packets, datagram);
    // A copy: a client let go leaves the list while it is walked.
    const std::vector<QLocalSocket *> clients = m_sockets->clients();
    for (QLocalSocket *socket : clients)
        send(socket, m_packets);
}

void TTapServer::send(QLocalSocket *socket, const QByteArray &bytes)
{
    // Checked before writing. With 15 MiB queued, a 2 MiB batch would pass the 16 MiB limit, so
    // the client is dropped.
    if (socket->bytesToWrite() + bytes.size() > MaximumBacklog ||
        socket->write(bytes) != bytes.size())
        m_sockets->dropClient(socket);
}
