#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

class TChunkDelivery;
class TChunkQueue;
class TTcpReader;
struct TSendBacklog;

// The TCP client of the link: a numeric IPv4 address or a host name (see
// TcpHost) and a port, connected
// without blocking. Errors carry the socket error numbers users know from
// other terminals: 10061 refused, 10060 timed out, 10065 host unreachable,
// 10051 network unreachable, 10054 reset, 10053 aborted...
//
// The socket is read on a thread of its own as fast as the peer sends; the
// bytes wait in a queue and are handed over here, a chunk of at most
// ChunkBytes per bytesArrived(), in turns short enough to keep the event
// loop answering (see TChunkDelivery).
// A connection the peer ends is reported once every byte before the end has
// been handed over.
class TTcpClient : public QObject
{
    Q_OBJECT

public:
    // Received bytes not yet handed over are held up to this many; then the
    // peer is held back by the connection's flow control.
    static constexpr std::size_t DefaultQueueLimit = std::size_t(256) * 1024 * 1024;

    explicit TTcpClient(QObject *parent = nullptr, std::size_t queueLimit = DefaultQueueLimit);
    ~TTcpClient() override;

    void setAddress(const QString &address);
    [[nodiscard]] QString address() const { return m_address; }
    void setPort(int port);
    [[nodiscard]] int port() const { return m_port; }

    // Starts connecting, ending any earlier connection first. Throws
    // AppError when the address is neither a numeric IPv4 address nor a
    // host name (see TcpHost; a name is looked up when connecting, and one
    // that cannot be fails the connection) or the port is out of 0..65535
    // (the socket refuses to open). Then, from the event loop, emits
    // connecting(), and later connected() or errorOccurred(). A connection
    // that gets no answer fails with 10060 after connectTimeout().
    void open();
    // Ends the connection; emits disconnected() when it was connected.
    void close();
    // Connected, from connected() to disconnected().
    [[nodiscard]] bool isActive() const { return m_active; }

    [[nodiscard]] QString peerAddress() const;
    [[nodiscard]] int peerPort() const;

    // Queues the bytes for sending; they go out in the order of the calls.
    // Returns -1, sending nothing, when not connected or when the bytes
    // would make the backlog pass sendLimit(): a peer that does not read
    // must not make the program hold its bytes without end.
    qint64 write(QByteArrayView data);
    // Bytes written and not yet taken by the system. Safe from any thread.
    [[nodiscard]] qint64 unsentBytes() const;
    static constexpr qint64 DefaultSendLimit = qint64(16) * 1024 * 1024;
    [[nodiscard]] qint64 sendLimit() const { return m_sendLimit; }
    void setSendLimit(qint64 bytes) { m_sendLimit = bytes; }

    // While held, received bytes stay queued and nothing is handed over; a
    // full queue then holds the peer back. The end of the connection waits
    // for the bytes before it. Releasing hands over what waits.
    void holdDelivery(bool held);
    [[nodiscard]] bool isDeliveryHeld() const;
    // Bytes taken off the socket and not handed over yet.
    [[nodiscard]] std::size_t queuedBytes() const;
    // Bytes taken off the socket since open(), whether handed over yet or
    // not. Safe to call from any thread.
    [[nodiscard]] quint64 bytesRead() const;

    // The largest chunk handed over by one bytesArrived().
    static constexpr qsizetype ChunkBytes = 64 * 1024;

    // How long a connection attempt may go unanswered; tests shorten it.
    static constexpr int ConnectTimeoutMs = 10000;
    [[nodiscard]] int connectTimeout() const { return m_connectTimer.interval(); }
    void setConnectTimeout(int milliseconds) { m_connectTimer.setInterval(milliseconds); }

signals:
    void connecting();
    void connected();
    // The connection ended: closed by us, by the peer, or broken (then
    // errorOccurred() follows with the reason).
    void disconnected();
    // The socket error number, and the system's reason in words.
    void errorOccurred(int socketErrorCode, const QString &reason);
    // Received bytes, and when they were handed over.
    void bytesArrived(const QByteArray &bytes, qint64 time);
    // The connection ended, or could not be made, other than by close(): the
    // one signal that tells it whole, after disconnected() and
    // errorOccurred(). 0 for the peer's orderly end, else the socket error
    // number and the system's reason.
    void lost(int socketErrorCode, const QString &reason);

private:
    void startConnecting(quint64 generation, const QString &host, quint16 port);
    void handleConnected(quint64 generation, const QString &peerAddress, int peerPort);
    void handleEnded(quint64 generation, int socketErrorCode, const QString &reason);
    void handleTimeout();
    // Drops the connection on the reading thread and ignores whatever it
    // still reports.
    void abandonConnection();
    void reportEnd();
    // Tells errorOccurred(), then lost() unless a receiver opened or closed
    // the client meanwhile.
    void reportFailure(int socketErrorCode, const QString &reason);
    // Runs a function of the reader on its thread, after the earlier ones.
    template <typename Function>
    void onReaderThread(Function function);

    std::shared_ptr<TChunkQueue> m_queue;
    TChunkDelivery *m_delivery;
    std::shared_ptr<TSendBacklog> m_backlog;
    qint64 m_sendLimit = DefaultSendLimit;
    QThread m_thread;
    TTcpReader *m_reader;
    QTimer m_connectTimer;
    QString m_address;
    int m_port = 0;
    bool m_active = false;
    QString m_peerAddress;
    int m_peerPort = 0;
    // The peer ended the connection: the error number (0 for an orderly
    // end) and its reason wait until the bytes before the end are handed over.
    struct End
    {
        int code;
        QString reason;
    };
    std::optional<End> m_pendingEnd;
    // Counts open() and close() calls, so that a connection started by an
    // earlier open() does not begin after a close(), and what the reader
    // reports about an abandoned connection is ignored.
    quint64 m_generation = 0;
};
