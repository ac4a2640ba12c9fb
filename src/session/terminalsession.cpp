#include "terminalsession.h"

#include "capture/capturefileloader.h"
#include "core/apperror.h"
#include "core/bytenotation.h"
#include "core/xmlattribute.h"
#include "link/injectionmessage.h"
#include "link/injectionserver.h"
#include "link/serialdelivery.h"

#include <QDateTime>
#include <QScopedValueRollback>

#include <new>

namespace {

// Memory is looked at once per this many bytes taken in.
constexpr qsizetype MemoryCheckBytes = 1 << 20;

} // namespace

TTerminalSession::TTerminalSession(QObject *parent)
    : QObject(parent), AfComPort1(this), m_serialDelivery(new TSerialDelivery(AfComPort1, this)),
      ClientSocket1(this), m_memoryBudget(MemoryBudget::fromSystem())
{
    connectPortEvents();
    connectSocketEvents();
}

TTerminalSession::~TTerminalSession() = default;

void TTerminalSession::connectPortEvents()
{
    connect(&AfComPort1, &TSerialPort::portOpened, this, [this] {
        m_reconnector.stop();
        m_linkUp = true;
        emit serialOpened(AfComPort1.summary(), AfComPort1.devicePath());
        SetConnectionStatus(QStringLiteral("ok"));
        SaveConfig();
    });
    connect(&AfComPort1, &TSerialPort::portClosed, this, &TTerminalSession::serialClosed);
    connect(m_serialDelivery, &TSerialDelivery::bytesArrived, this,
            &TTerminalSession::takeReceived);
    connect(m_serialDelivery, &TSerialDelivery::deviceEnded, this,
            &TTerminalSession::serialDeviceEnded);
    connect(&m_reconnector, &TReconnector::deviceMayBeBack, this, &TTerminalSession::reopenSerial);
    connect(&m_reconnector, &TReconnector::attemptDue, this, &TTerminalSession::reconnectTcp);
}

void TTerminalSession::connectSocketEvents()
{
    connect(&ClientSocket1, &TTcpClient::connecting, this, [this] {
        emit tcpConnecting();
        if (!m_automaticAttempt)
            SaveConfig();
    });
    connect(&ClientSocket1, &TTcpClient::connected, this, [this] {
        stopReconnecting();
        m_linkUp = true;
        emit tcpConnected(ClientSocket1.peerAddress(), ClientSocket1.peerPort());
        SetConnectionStatus(QStringLiteral("ok"));
        SaveConfig();
    });
    connect(&ClientSocket1, &TTcpClient::disconnected, this, &TTerminalSession::tcpDisconnected);
    connect(&ClientSocket1, &TTcpClient::errorOccurred, this, &TTerminalSession::tcpFailed);
    connect(&ClientSocket1, &TTcpClient::bytesArrived, this, &TTerminalSession::takeReceived);
}

void TTerminalSession::takeReceived(const QByteArray &bytes, qint64 time)
{
    if (bytes.isEmpty())
        return;
    if (!isTakingIn()) {
        m_held.push_back({bytes, Direction::Rx, false, time});
        return;
    }
    handOverReceived(bytes, time);
}

void TTerminalSession::handOverReceived(const QByteArray &bytes, qint64 time)
{
    handOver(bytes, Direction::Rx, false, time);
    emit received(bytes.size());
    watchMemory(bytes.size());
}

void TTerminalSession::handOver(QByteArrayView data, Direction direction, bool force, qint64 time,
                                DatagramBatch::Origin origin)
{
    if (m_opening && origin == DatagramBatch::Origin::Live && !data.isEmpty())
        m_liveWhileOpening[std::size_t(direction)] = true;
    const quint64 offsetBefore = m_parser.pendingOffset(direction);
    const qsizetype sizeBefore = m_parser.pending(direction).size();
    try {
        m_parser.ProcessData(data, direction, force, time, m_cut);
    } catch (const std::bad_alloc &) {
        stopForMemory();
    }
    // What was cut before memory ran out is announced all the same.
    if (!m_cut.isEmpty())
        emit datagramsArrived(m_cut.take(origin));
    if (m_parser.pendingOffset(direction) != offsetBefore ||
        m_parser.pending(direction).size() != sizeBefore)
        emit pendingChanged(direction);
}

QByteArrayView TTerminalSession::pending(Direction direction) const
{
    return m_parser.pending(direction);
}

quint64 TTerminalSession::pendingOffset(Direction direction) const
{
    return m_parser.pendingOffset(direction);
}

void TTerminalSession::clearPending()
{
    clearPending(Direction::Rx);
    clearPending(Direction::Tx);
}

void TTerminalSession::clearPending(Direction direction)
{
    m_parser.Clear(direction);
    emit pendingChanged(direction);
}

void TTerminalSession::StartOpening()
{
    m_opening = true;
    m_liveWhileOpening = {};
    emit openingStarted();
}

void TTerminalSession::BeginLoading()
{
    for (const Direction direction : {Direction::Rx, Direction::Tx})
        if (!m_liveWhileOpening[std::size_t(direction)])
            clearPending(direction);
    emit loadingStarted();
}

void TTerminalSession::AnnounceLoaded(const DatagramBatch &batch)
{
    if (!batch.isEmpty())
        emit datagramsArrived(batch);
}

void TTerminalSession::EndOpening(const CaptureFileLeftover &rx, const CaptureFileLeftover &tx)
{
    endOpeningLeftover(Direction::Rx, rx);
    endOpeningLeftover(Direction::Tx, tx);
    m_opening = false;
    emit openingEnded();
}

void TTerminalSession::endOpeningLeftover(Direction direction, const CaptureFileLeftover &leftover)
{
    if (leftover.bytes.isEmpty())
        return;
    if (!m_liveWhileOpening[std::size_t(direction)]) {
        LoadData(leftover.bytes, direction, leftover.time);
        return;
    }
    TTarvelParser apart;
    DatagramBatchBuilder cut;
    apart.ProcessData(leftover.bytes, direction, true, leftover.time, cut);
    AnnounceLoaded(cut.take(DatagramBatch::Origin::Loaded));
}

void TTerminalSession::LoadData(QByteArrayView data, Direction direction, qint64 time)
{
    handOver(data, direction, false, time, DatagramBatch::Origin::Loaded);
}

// What waits is handed over first, in the order it came, then the links go on.
void TTerminalSession::resumeTakingIn()
{
    if (!isTakingIn())
        return;
    handOverHeld();
    updateLinkHolds();
}

void TTerminalSession::handOverHeld()
{
    while (!m_held.empty()) {
        const HeldBytes held = std::move(m_held.front());
        m_held.pop_front();
        if (held.injected)
            takeInjected(held.bytes, held.direction);
        else
            handOverReceived(held.bytes, held.time);
    }
}

// The links keep their bytes queued while nothing is taken in; full queues
// hold their readers back.
void TTerminalSession::updateLinkHolds()
{
    const bool held = !isTakingIn();
    ClientSocket1.holdDelivery(held);
    m_serialDelivery->hold(held);
}

void TTerminalSession::watchMemory(qsizetype byteCount)
{
    m_takenSinceMemoryCheck += byteCount;
    if (m_takenSinceMemoryCheck < MemoryCheckBytes)
        return;
    m_takenSinceMemoryCheck = 0;
    if (!m_memoryExhausted && isOverBudget())
        stopForMemory();
}

bool TTerminalSession::isOverBudget() const
{
    return m_memoryBudget.isExceeded(ClientSocket1.queuedBytes() + m_serialDelivery->queuedBytes());
}

void TTerminalSession::stopForMemory()
{
    if (m_memoryExhausted)
        return;
    m_memoryExhausted = true;
    updateLinkHolds();
    emit memoryExhausted(m_memoryBudget.limit());
}

void TTerminalSession::SaveConfig()
{
    try {
        m_config.save();
    } catch (const AppError &error) {
        emit configSaveFailed(error.message());
    } catch (const std::exception &error) {
        emit configSaveFailed(QString::fromLocal8Bit(error.what()));
    }
}

void TTerminalSession::SetConnectionStatus(const QString &status)
{
    if (CurrentConnection)
        WriteAttribute(CurrentConnection, "status", status);
}

void TTerminalSession::OpenConnection(const pugi::xml_node &node)
{
    CurrentConnection = node;
    Disconnect();
    if (!node)
        return;
    const Connection::ConnectionSettings settings = Connection::ReadConnection(node);
    if (settings.kind == Connection::Kind::Serial)
        openSerial(settings);
    else if (settings.kind == Connection::Kind::Tcp)
        openTcp(settings);
}

void TTerminalSession::openSerial(const Connection::ConnectionSettings &settings)
{
    try {
        ApplyConnectionToPort(AfComPort1, settings);
        SetConnectionStatus(QStringLiteral("connecting"));
        emit serialOpening(AfComPort1.comNumber());
        AfComPort1.open();
    } catch (const AppError &error) {
        SetConnectionStatus(QStringLiteral("error"));
        emit openingFailed(LinkKind::Serial, error.message());
    }
}

void TTerminalSession::openTcp(const Connection::ConnectionSettings &settings)
{
    try {
        if (const std::optional<QString> port = Connection::UnreadableText(settings, u"port"))
            throw ConversionError::invalidInteger(*port);
        ClientSocket1.setAddress(settings.address);
        ClientSocket1.setPort(settings.tcpPort.value_or(2048));
        SetConnectionStatus(QStringLiteral("connecting"));
        ClientSocket1.open();
    } catch (const AppError &error) {
        SetConnectionStatus(QStringLiteral("error"));
        emit openingFailed(LinkKind::Tcp, error.message());
    }
}

bool TTerminalSession::isLinkOpen() const
{
    return AfComPort1.isOpen() || ClientSocket1.isActive();
}

void TTerminalSession::Connect()
{
    if (CurrentConnection)
        OpenConnection(CurrentConnection);
    else
        emit connectionRequested();
}

void TTerminalSession::Disconnect()
{
    stopReconnecting();
    const QScopedValueRollback userClosing(m_userClosing, true);
    const bool socketConnected = ClientSocket1.isActive();
    // A connection still being set up is given up as well, so that it
    // cannot come alive beside the next link.
    ClientSocket1.close();
    if (!socketConnected)
        AfComPort1.close();
    if (AfComPort1.isOpen())
        AfComPort1.close();
}

void TTerminalSession::ToggleLink()
{
    if (isLinkOpen() || isReconnecting())
        Disconnect();
    else
        Connect();
}

void TTerminalSession::SendData(QByteArrayView data, bool force)
{
    if (AfComPort1.isOpen())
        AfComPort1.write(data);
    if (ClientSocket1.isActive() && ClientSocket1.write(data) < 0)
        emit sendRefused(ClientSocket1.unsentBytes());
    handOver(data, Direction::Tx, force, QDateTime::currentMSecsSinceEpoch());
}

void TTerminalSession::SendLine(const QString &line)
{
    SendLineBytes(TextToBytes(line));
}

void TTerminalSession::SendLineBytes(QByteArrayView bytes)
{
    FlushReceived();
    SendData(bytes, true);
}

void TTerminalSession::FlushReceived()
{
    handOver({}, Direction::Rx, true, QDateTime::currentMSecsSinceEpoch());
}

void TTerminalSession::TakeInjectedMessage(QByteArrayView message)
{
    if (message.isEmpty())
        return;
    const InjectedDatagram datagram = SplitInjectedMessage(message);
    if (!isTakingIn())
        m_held.push_back({datagram.bytes.toByteArray(), datagram.direction, true,
                          QDateTime::currentMSecsSinceEpoch()});
    else
        takeInjected(datagram.bytes, datagram.direction);
}

void TTerminalSession::takeInjected(QByteArrayView bytes, Direction direction)
{
    handOver(bytes, direction, true, QDateTime::currentMSecsSinceEpoch());
    watchMemory(bytes.size());
}

bool TTerminalSession::StartInjectionServer(const QString &path)
{
    if (!m_injectionServer) {
        m_injectionServer = new TInjectionServer(this);
        m_injectionServer->onMessage = [this](QByteArrayView message) {
            TakeInjectedMessage(message);
        };
        // Refused messages go unanswered: the injecting program learns that
        // its bytes were not taken.
        m_injectionServer->acceptsMessages = [this] { return !m_memoryExhausted; };
    }
    return m_injectionServer->listen(path);
}

void TTerminalSession::Clear()
{
    clearPending();
    emit cleared();
    if (!m_memoryExhausted)
        return;
    MemoryBudget::returnFreedMemory();
    if (isOverBudget())
        return;
    m_memoryExhausted = false;
    emit memoryRecovered();
    resumeTakingIn();
}

// Every byte the device sent before its end has been taken, or held like
// any others.
void TTerminalSession::serialDeviceEnded()
{
    m_serialVanishing = true;
    AfComPort1.close();
}

void TTerminalSession::serialClosed()
{
    endReceivedDatagram();
    emit linkClosed();
    if (std::exchange(m_serialVanishing, false) && mayReconnect()) {
        m_reconnector.waitForDevice(AfComPort1.comNumber());
        emit serialVanished(AfComPort1.comNumber(), QDateTime::currentDateTime());
    }
}

void TTerminalSession::tcpDisconnected()
{
    endReceivedDatagram();
    emit linkClosed();
    keepTcpAlive();
}

// The first failure sets `status`; the reconnector's attempts leave it.
void TTerminalSession::tcpFailed(int code, const QString &reason)
{
    emit tcpError(code, reason);
    if (!std::exchange(m_automaticAttempt, false))
        SetConnectionStatus(QStringLiteral("error"));
    keepTcpAlive();
}

// Pending received bytes belong to the link that ended, not to the first
// datagram of the next one. While bytes are held, the cut waits behind them
// as an empty forced hand-over, which is what cuts what is pending.
void TTerminalSession::endReceivedDatagram()
{
    if (!std::exchange(m_linkUp, false))
        return;
    if (isTakingIn())
        FlushReceived();
    else
        m_held.push_back({QByteArray(), Direction::Rx, true, QDateTime::currentMSecsSinceEpoch()});
}

bool TTerminalSession::mayReconnect() const
{
    return !m_userClosing && isAutoReconnect();
}

// A TCP end reports the connection's end and then its error: both keep the
// one wait, and each tells its time.
void TTerminalSession::keepTcpAlive()
{
    if (!mayReconnect() || !CurrentConnection)
        return;
    if (Connection::KindOf(CurrentConnection) != Connection::Kind::Tcp)
        return;
    emit reconnectScheduled(m_reconnector.scheduleAttempt());
}

// The port keeps the number and settings of the node it was opened from.
// A device that is there but cannot be opened yet (its permissions not set
// yet) is tried again at the next look.
void TTerminalSession::reopenSerial()
{
    try {
        AfComPort1.open();
    } catch (const AppError &) {
    }
}

void TTerminalSession::reconnectTcp()
{
    m_automaticAttempt = true;
    try {
        ClientSocket1.open();
    } catch (const AppError &) {
        // The address was taken before; it cannot become wrong.
        stopReconnecting();
    }
}

void TTerminalSession::stopReconnecting()
{
    m_reconnector.stop();
    m_automaticAttempt = false;
}

bool TTerminalSession::isAutoReconnect() const
{
    // A value that is no boolean leaves the option as it is by default.
    try {
        return VariantToBool(
            ReadAttribute(m_config.root().child("reconnect"), "enabled", QStringLiteral("True")));
    } catch (const AppError &) {
        return true;
    }
}

void TTerminalSession::setAutoReconnect(bool on)
{
    WriteAttribute(m_config.child("reconnect"), "enabled", on);
    SaveConfig();
    if (!on && isReconnecting()) {
        stopReconnecting();
        ClientSocket1.close();
        emit linkClosed();
    }
}
