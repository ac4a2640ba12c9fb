#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QLocalSocket;
class TPrivateSocketServer;

// Lets other programs of the user inject bytes into the log. Each message on
// the local socket is a 4-byte little-endian byte count followed by that
// many bytes: the first byte 1 for received bytes, anything else for sent
// ones, then the bytes. Every message is handed to onMessage on this
// object's thread and answered with a 4-byte zero. A malformed or oversized
// message closes that connection only.
//
// Only programs of the same user are served, and only so many at a time;
// the bytes of unfinished messages held for all of them together are
// bounded too. Once listening, the server keeps its socket: should it stop
// listening (the system out of file descriptors, the socket file removed),
// it listens again as soon as it can.
class TInjectionServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 MaximumMessageSize = 16u << 20;
    // Clients beyond this many are disconnected as soon as they connect.
    static constexpr int MaximumClients = 64;
    // When the unfinished messages of all clients together hold more bytes,
    // the client holding the most is disconnected.
    static constexpr qint64 PartialMessageBudget = 2 * qint64(MaximumMessageSize);

    explicit TInjectionServer(QObject *parent = nullptr);
    ~TInjectionServer() override;

    // $TARVEL_INJECT_SOCKET, else tarvel-terminal.sock in the private
    // socket folder (see PrivateSocketFolder).
    [[nodiscard]] static QString defaultPath();

    // Listens on the path, only for this user (see TPrivateSocketServer).
    // Returns false, with the reason in errorString(), when it cannot
    // listen. Closing the server removes its socket file.
    bool listen(const QString &path = defaultPath());
    void close();
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] QString path() const;
    // Why the server does not listen: the last listen() failed, or listening
    // again after its socket was lost has failed so far. Empty while it
    // listens.
    [[nodiscard]] const QString &errorString() const;

    // The whole message: selector byte and bytes (an empty message is
    // handed on as an empty view). The view is valid during the call only.
    std::function<void(QByteArrayView message)> onMessage;
    // When set and false, a whole message is refused: it is not handed on,
    // and its connection is closed without an answer.
    std::function<bool()> acceptsMessages;

private:
    void takeClient(QLocalSocket *socket);
    void readMessages(QLocalSocket *socket);
    void dropClient(QLocalSocket *socket);
    void keepWithinBudget();

    TPrivateSocketServer *m_sockets;
};

// Sends one message and waits for its answer. Returns true when answered.
// Only a socket file of this user, on which a program of this user accepts,
// is given the message. Blocks for up to timeoutMs; the server must not run
// on the calling thread. On failure, the reason goes to *whyNot if given.
bool InjectMessage(const QString &path, QByteArrayView message, int timeoutMs = 5000,
                   QString *whyNot = nullptr);
