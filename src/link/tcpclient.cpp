/*
 * Runs the TCP client on the event-loop thread while a TTcpReader on m_thread owns the socket;
 * every call to the reader is posted to its thread in order. Received bytes go into a TChunkQueue
 * shared with the reader, and TChunkDelivery hands them over in chunks, waking when the reader
 * queues more. Written bytes are counted in a TSendBacklog, also shared, so the send limit can be
 * checked here. Each open() or close() raises m_generation, and every report from the reader
 * carries the generation it started with, so reports from an abandoned attempt are dropped.
 */
#include "tcpclient.h"

#include "chunkdelivery.h"
#include "chunkqueue.h"
#include "core/apperror.h"
#include "socketerrors.h"
#include "tcphost.h"
#include "tcpreader.h"

#include <utility>

// The reader gets no parent so it can be moved to m_thread; the destructor deletes it on that
// thread.
TTcpClient::TTcpClient(QObject *parent, std::size_t queueLimit)
    : QObject(parent), m_queue(std::make_shared<TChunkQueue>(queueLimit)),
      m_delivery(new TChunkDelivery(m_queue, this)), m_backlog(std::make_shared<TSendBacklog>()),
      m_reader(new TTcpReader(m_queue, m_backlog))
{
    m_thread.setObjectName(QStringLiteral("TCP reader"));
    m_reader->moveToThread(&m_thread);
    connect(m_reader, &TTcpReader::connected, this, &TTcpClient::handleConnected);
    connect(m_reader, &TTcpReader::dataQueued, m_delivery, &TChunkDelivery::wake);
    connect(m_delivery, &TChunkDelivery::bytesArrived, this, &TTcpClient::bytesArrived);
    // Resuming is posted behind any earlier calls, so it cannot overtake a stop() or start().
    connect(m_delivery, &TChunkDelivery::readerMayResume, this,
            [this] { onReaderThread([](TTcpReader &reader) { reader.resume(); }); });
    connect(m_delivery, &TChunkDelivery::ended, this, &TTcpClient::reportEnd);
    connect(m_reader, &TTcpReader::ended, this, &TTcpClient::handleEnded);
    m_thread.start();
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(ConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &TTcpClient::handleTimeout);
}

TTcpClient::~TTcpClient()
{
    // Cuts the reader's signals to this object first, so nothing it emits while being deleted
    // reaches a half-destroyed client.
    m_reader->disconnect(this);
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader] { delete reader; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

template <typename Function>
void TTcpClient::onReaderThread(Function function)
{
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader, function = std::move(function)] { function(*reader); },
        Qt::QueuedConnection);
}

void TTcpClient::setAddress(const QString &address)
{
    m_address = address;
}

void TTcpClient::setPort(int port)
{
    m_port = port;
}

void TTcpClient::open()
{
    // close() raises the generation and stops the reader, so whatever the earlier connection still
    // reports is ignored.
    close();
    QString why;
    const std::optional<QString> host = TcpHost(m_address, &why);
    if (!host)
        throw AppError(why);
    if (m_port < 0 || m_port > 65535)
        throw AppError(QStringLiteral("%1 is not a TCP port number").arg(m_port));

    // connecting() comes first, after open() has returned; the socket starts
    // only then, so that its outcome always follows connecting().
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, host = *host, port = quint16(m_port)] {
            startConnecting(generation, host, port);
        },
        Qt::QueuedConnection);
}

void TTcpClient::startConnecting(quint64 generation, const QString &host, quint16 port)
{
    // A close() or another open() between open() and this queued call has moved the generation on:
    // after open() then close(), generation 0 was captured and is now 1, so nothing starts and no
    // connecting() is emitted.
    if (generation != m_generation)
        return;
    emit connecting();
    if (generation != m_generation) // closed by a receiver of connecting()
        return;
    // The timeout runs from here; handleConnected() and handleEnded() stop it.
    m_connectTimer.start();
    onReaderThread(
        [generation, host, port](TTcpReader &reader) { reader.start(generation, host, port); });
}

void TTcpClient::close()
{
    m_connectTimer.stop();
    abandonConnection();
    if (m_active) {
        m_active = false;
        emit disconnected();
    }
}

void TTcpClient::abandonConnection()
{
    ++m_generation;
    m_delivery->restart(m_generation);
    m_pendingEnd.reset();
    m_peerAddress.clear();
    m_peerPort = 0;
    // Bytes written before are sent first: the calls run in order.
    onReaderThread([](TTcpReader &reader) { reader.stop(); });
}

QString TTcpClient::peerAddress() const
{
    return m_peerAddress;
}

int TTcpClient::peerPort() const
{
    return m_peerPort;
}

qint64 TTcpClient::write(QByteArrayView data)
{
    // With the default 16 MiB limit and 16 MiB minus 10 bytes unsent, an 11-byte write is refused
    // whole.
    if (!m_active || unsentBytes() + data.size() > m_sendLimit)
        return -1;
    // Counted before the bytes are posted, so unsentBytes() includes them at once.
    m_backlog->queued += data.size();
    onReaderThread([bytes = data.toByteArray()](TTcpReader &reader) { reader.send(bytes); });
    return data.size();
}

qint64 TTcpClient::unsentBytes() const
{
    return m_backlog->total();
}

void TTcpClient::holdDelivery(bool held)
{
    m_delivery->hold(held);
}

bool TTcpClient::isDeliveryHeld() const
{
    return m_delivery->isHeld();
}

std::size_t TTcpClient::queuedBytes() const
{
    return m_queue->size();
}

quint64 TTcpClient::bytesRead() const
{
    return m_queue->bytesCommitted();
}

void TTcpClient::handleConnected(quint64 generation, const QString &peerAddress, int peerPort)
{
    if (generation != m_generation)
        return;
    m_connectTimer.stop();
    m_active = true;
    m_peerAddress = peerAddress;
    m_peerPort = peerPort;
    emit connected();
}

void TTcpClient::handleEnded(quint64 generation, int socketErrorCode, const QString &reason)
{
    if (generation != m_generation)
        return;
    m_connectTimer.stop();
    // Only a live connection waits for delivery; an attempt that ends without an error before
    // connecting reports nothing.
    if (m_active) {
        // Reported once the bytes before it are handed over.
        m_pendingEnd = End{socketErrorCode, reason};
        m_delivery->endAfterQueued(generation);
    } else if (socketErrorCode != 0) {
        reportFailure(socketErrorCode, reason);
    }
}

void TTcpClient::reportEnd()
{
    // Expects the end that handleEnded() stored before asking the delivery to end.
    const End end = *std::exchange(m_pendingEnd, std::nullopt);
    m_active = false;
    m_peerAddress.clear();
    m_peerPort = 0;
    const quint64 generation = m_generation;
    emit disconnected();
    if (end.code != 0)
        emit errorOccurred(end.code, end.reason);
    // Unless a receiver opened or closed the client meanwhile.
    if (generation == m_generation)
        emit lost(end.code, end.reason);
}

void TTcpClient::reportFailure(int socketErrorCode, const QString &reason)
{
    const quint64 generation = m_generation;
    emit errorOccurred(socketErrorCode, reason);
    if (generation == m_generation)
        emit lost(socketErrorCode, reason);
}

void TTcpClient::handleTimeout()
{
    if (m_active)
        return;
    // Abandoning first makes any late report of this attempt stale, so the failure is reported
    // only once.
    abandonConnection();
    reportFailure(WsaTimedOut, QStringLiteral("Connection timed out"));
}
