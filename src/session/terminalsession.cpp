/*
 * Runs the session's traffic. Received bytes, sent bytes and injected messages all pass through
 * handOver. handOver feeds the parser, announces each cut batch as datagramsArrived and reports
 * changes to the pending bytes as pendingChanged. While isTakingIn() is false, received and
 * injected bytes queue in m_held in arrival order and the link is held; resumeTakingIn replays
 * them. A capture-file opening calls StartOpening, BeginLoading, AnnounceLoaded and EndOpening in
 * turn, and m_liveWhileOpening marks the directions that got live bytes meanwhile.
 */
#include "terminalsession.h"

#include "capture/capturefileloader.h"
#include "core/apperror.h"
#include "core/bytenotation.h"
#include "core/xmlattribute.h"
#include "link/injectionmessage.h"
#include "link/injectionserver.h"
#include "link/serialdelivery.h"
#include "link/tcpclient.h"

#include <QDateTime>

#include <algorithm>
#include <new>

namespace {

// Memory is looked at once per this many bytes taken in.
constexpr qsizetype MemoryCheckBytes = 1 << 20;

} // namespace

TTerminalSession::TTerminalSession(QObject *parent)
    : QObject(parent), m_memoryBudget(MemoryBudget::fromSystem()),
      m_link(std::min(TSerialDelivery::QueueLimit, m_memoryBudget.linkQueueShare()),
             std::min(TTcpClient::DefaultQueueLimit, m_memoryBudget.linkQueueShare()), this)
{
    m_link.setReconnects([this] { return isAutoReconnect(); });
    connectLinkEvents();
    m_pendingFlush.setSingleShot(true);
    // The check skips the flush when a sent line or an ended link has already cut what was
    // pending.
    connect(&m_pendingFlush, &QTimer::timeout, this, [this] {
        if (!pending(Direction::Rx).isEmpty())
            FlushReceived();
    });
}

TTerminalSession::~TTerminalSession() = default;

void TTerminalSession::connectLinkEvents()
{
    connect(&m_link, &TLink::opening, this, &TTerminalSession::linkOpening);
    connect(&m_link, &TLink::connecting, this, &TTerminalSession::linkConnecting);
    connect(&m_link, &TLink::opened, this, &TTerminalSession::linkOpened);
    connect(&m_link, &TLink::bytesArrived, this, &TTerminalSession::takeReceived);
    connect(&m_link, &TLink::ended, this, &TTerminalSession::linkEnded);
    connect(&m_link, &TLink::waitingForDevice, this, [this](int comNumber) {
        emit serialVanished(comNumber, QDateTime::currentDateTime());
    });
    connect(&m_link, &TLink::retryScheduled, this, &TTerminalSession::reconnectScheduled);
}

void TTerminalSession::linkOpening()
{
    SetConnectionStatus(QStringLiteral("connecting"));
    if (m_link.kind() == Connection::Kind::Serial)
        emit serialOpening(m_link.serialPort().comNumber());
}

// The link's own attempts leave config.xml alone until one succeeds.
void TTerminalSession::linkConnecting()
{
    emit tcpConnecting();
    if (!m_link.isReconnecting())
        SaveConfig();
}

void TTerminalSession::linkOpened()
{
    // Marks a link that came up, so that endReceivedDatagram cuts its pending bytes later and
    // linkEnded treats a failure as the close of a real link.
    m_linkUp = true;
    if (m_link.kind() == Connection::Kind::Serial)
        emit serialOpened(m_link.serialPort().summary(), m_link.serialPort().devicePath());
    else
        emit tcpConnected(m_link.tcpClient().peerAddress(), m_link.tcpClient().peerPort());
    SetConnectionStatus(QStringLiteral("ok"));
    SaveConfig();
}

// A TCP connection that could not be made closes no link. The first failure
// sets `status`; the link's own attempts leave it.
void TTerminalSession::linkEnded(TLink::EndReason reason, int errorCode, const QString &message)
{
    // Read before endReceivedDatagram resets m_linkUp.
    const bool wasUp = m_linkUp;
    endReceivedDatagram();
    if (reason != TLink::EndReason::Failed || wasUp)
        emit linkClosed();
    if (reason != TLink::EndReason::Failed)
        return;
    emit tcpError(errorCode, message);
    if (!m_link.isReconnecting())
        SetConnectionStatus(QStringLiteral("error"));
}

void TTerminalSession::takeReceived(const QByteArray &bytes, qint64 time)
{
    if (bytes.isEmpty())
        return;
    // Queued as received, not injected, with the chunk's own arrival time.
    if (!isTakingIn()) {
        m_held.push_back({bytes, Direction::Rx, false, time});
        return;
    }
    handOverReceived(bytes, time);
}

void TTerminalSession::handOverReceived(const QByteArray &bytes, qint64 time)
{
    handOver(bytes, Direction::Rx, false, time);
    // Each received chunk restarts the timer, so pending bytes are cut only after m_flushGapMs
    // with nothing new.
    if (m_flushGapMs > 0 && !pending(Direction::Rx).isEmpty())
        m_pendingFlush.start(m_flushGapMs);
    emit received(bytes.size());
    watchMemory(bytes.size());
}

void TTerminalSession::handOver(QByteArrayView data, Direction direction, bool force, qint64 time,
                                DatagramBatch::Origin origin)
{
    // Any non-empty live hand-over during an opening marks its direction, so that the file's
    // pending bytes and leftover are kept apart from live ones.
    if (m_opening && origin == DatagramBatch::Origin::Live && !data.isEmpty())
        m_liveWhileOpening[std::size_t(direction)] = true;
    // Comparing offset and size before and after parsing sends pendingChanged only when the
    // pending bytes changed.
    const quint64 offsetBefore = m_parser.pendingOffset(direction);
    const qsizetype sizeBefore = m_parser.pending(direction).size();
    try {
        m_parser.ProcessData(data, direction, force, time, m_cut);
    } catch (const std::bad_alloc &) {
        // The exception is not rethrown: taking in stops, and the session goes on.
        stopForMemory();
    }
    // What was cut before memory ran out is announced all the same.
    if (!m_cut.isEmpty())
        emit datagramsArrived(m_cut.take(origin));
    if (m_parser.pendingOffset(direction) != offsetBefore ||
        m_parser.pending(direction).size() != sizeBefore)
        emit pendingChanged(direction);
}

PendingWait TTerminalSession::waitingFor(Direction direction) const
{
    return TTarvelParser::WaitingFor(pending(direction));
}

namespace {
constexpr const char *PendingFlushElement = "pendingflush";

// 0 (off), or a gap within the bounds.
int flushGap(int gapMs)
{
    // For example, -5 gives 0 (off), while a positive gap outside the bounds is clamped to
    // MinFlushGapMs or MaxFlushGapMs.
    return gapMs <= 0 ? 0
                      : std::clamp(gapMs, TTerminalSession::MinFlushGapMs,
                                   TTerminalSession::MaxFlushGapMs);
}
} // namespace

void TTerminalSession::setPendingFlushGapMs(int gapMs)
{
    m_flushGapMs = flushGap(gapMs);
    // Stopping the timer keeps an already scheduled flush from firing once the option is off.
    if (m_flushGapMs == 0)
        m_pendingFlush.stop();
    WriteAttribute(m_config.child(PendingFlushElement), "gapMs", m_flushGapMs);
    SaveConfig();
}

// A value that is no number leaves the option off.
void TTerminalSession::RestorePendingFlush()
{
    const pugi::xml_node element = m_config.root().child(PendingFlushElement);
    m_flushGapMs = flushGap(element.attribute("gapMs").as_int(0));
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
    // Reset for each opening, so live bytes from an earlier one do not mark this one.
    m_liveWhileOpening = {};
    emit openingStarted();
}

void TTerminalSession::BeginLoading()
{
    // A direction that got live bytes keeps its pending bytes; the others are cleared, so the
    // file's datagrams start from nothing.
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
    // openingEnded comes after the leftovers are announced, so live datagrams the capture held
    // back reach it after the file's own.
    m_opening = false;
    emit openingEnded();
}

void TTerminalSession::endOpeningLeftover(Direction direction, const CaptureFileLeftover &leftover)
{
    if (leftover.bytes.isEmpty())
        return;
    // With no live bytes in this direction, the leftover enters the session's parser unforced, as
    // loaded data.
    if (!m_liveWhileOpening[std::size_t(direction)]) {
        LoadData(leftover.bytes, direction, leftover.time);
        return;
    }
    // Otherwise it is cut alone in a separate parser, forced, so the file's tail never runs into
    // live bytes already pending.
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
    // While taking in is still stopped for another reason, nothing is replayed.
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
        // An entry with empty bytes from endReceivedDatagram is marked injected with Rx, so it
        // arrives here as a forced empty hand-over that cuts what is pending.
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
    m_link.hold(!isTakingIn());
}

void TTerminalSession::watchMemory(qsizetype byteCount)
{
    m_takenSinceMemoryCheck += byteCount;
    // Example: with 300 KiB chunks, the check runs on the fourth chunk, at 1200 KiB, and the count
    // starts again from zero.
    if (m_takenSinceMemoryCheck < MemoryCheckBytes)
        return;
    m_takenSinceMemoryCheck = 0;
    // Skipped once exhausted; Clear is the only place that lowers the flag, after memory is back
    // within budget.
    if (!m_memoryExhausted && isOverBudget())
        stopForMemory();
}

bool TTerminalSession::isOverBudget() const
{
    return m_memoryBudget.isExceeded(m_link.queuedBytes());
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
        // A failed save is reported by a signal and not thrown, so link events that save still
        // finish.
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

namespace {

constexpr const char *ReconnectElement = "reconnect";
// The link to take up again at the next start, written as a connection
// node is, without a status.
constexpr const char *ResumeElement = "resume";

} // namespace

void TTerminalSession::OpenConnection(const pugi::xml_node &node)
{
    openConnection(node, false);
}

void TTerminalSession::ReopenAtStart()
{
    const pugi::xml_node root = m_config.root();
    const pugi::xml_node resume = root.child(ReconnectElement).child(ResumeElement);
    // The remembered link is reopened only while reconnecting is on and it still matches a saved
    // connection; otherwise the last good connection is opened.
    if (resume && isAutoReconnect()) {
        const pugi::xml_node node =
            Connection::FindSameLink(root, Connection::ReadConnection(resume));
        if (node) {
            openConnection(node, true);
            return;
        }
    }
    OpenConnection(Connection::LastGoodConnection(root));
}

void TTerminalSession::RememberLinkAtExit()
{
    pugi::xml_node reconnect = m_config.root().child(ReconnectElement);
    // The old entry is removed first, so a link that is not wanted leaves none behind.
    reconnect.remove_child(ResumeElement);
    const bool linkWanted = isLinkOpen() || isReconnecting();
    if (!linkWanted || !isAutoReconnect() || m_link.kind() == Connection::Kind::Other)
        return;
    Connection::ConnectionSettings link = m_link.settings();
    link.status = Connection::LinkStatus::Untried;
    Connection::WriteConnection(m_config.child(ReconnectElement).append_child(ResumeElement), link);
}

// A link taken up again at start may not be there yet: it is then waited
// for as a lost one is, unless its settings cannot be opened at all.
void TTerminalSession::openConnection(const pugi::xml_node &node, bool waitIfMissing)
{
    // Set even for a null node, so a later Connect reopens this node, or asks for one when it is
    // null.
    CurrentConnection = node;
    Disconnect();
    if (!node)
        return;
    const Connection::ConnectionSettings settings = Connection::ReadConnection(node);
    if (settings.kind == Connection::Kind::Other)
        return;
    try {
        m_link.open(settings);
    } catch (const AppError &error) {
        SetConnectionStatus(QStringLiteral("error"));
        // Waiting is chosen only at start, with fully readable settings and reconnecting on;
        // otherwise the failure goes to the user.
        if (waitIfMissing && settings.unreadable.empty() && isAutoReconnect()) {
            m_link.retryLater();
            return;
        }
        emit openingFailed(settings.kind == Connection::Kind::Tcp ? LinkKind::Tcp
                                                                  : LinkKind::Serial,
                           error.message());
    }
}

bool TTerminalSession::isLinkOpen() const
{
    return m_link.isOpen();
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
    m_link.close();
}

void TTerminalSession::ToggleLink()
{
    if (isLinkOpen() || isReconnecting())
        Disconnect();
    else
        Connect();
}

// While a lost link is waited for, bytes to send would reach no device:
// they are neither written nor logged as sent. With no link at all, sending
// logs the bytes as it always did.
bool TTerminalSession::refusesSending()
{
    if (!isReconnecting() || isLinkOpen())
        return false;
    emit notSentLinkLost();
    return true;
}

void TTerminalSession::SendData(QByteArrayView data, bool force)
{
    if (refusesSending())
        return;
    // A refused write is still handed to the parser as sent; the signal carries the TCP client's
    // unsent bytes.
    if (!m_link.write(data))
        emit sendRefused(m_link.tcpClient().unsentBytes());
    handOver(data, Direction::Tx, force, QDateTime::currentMSecsSinceEpoch());
}

void TTerminalSession::SendLine(const QString &line)
{
    SendLineBytes(TextToBytes(line));
}

void TTerminalSession::SendLineBytes(QByteArrayView bytes)
{
    if (refusesSending())
        return;
    // Received bytes are cut first, so the Rx datagram pending before the line ends before the
    // line is sent.
    FlushReceived();
    SendData(bytes, true);
}

void TTerminalSession::FlushReceived()
{
    // An empty forced hand-over cuts whatever is pending in Rx, stamped with the current time.
    handOver({}, Direction::Rx, true, QDateTime::currentMSecsSinceEpoch());
}

void TTerminalSession::TakeInjectedMessage(QByteArrayView message)
{
    if (message.isEmpty())
        return;
    const InjectedDatagram datagram = SplitInjectedMessage(message);
    // The view is copied into an owning array because held entries outlive the message; on replay,
    // takeInjected stamps the current time, not the stored one.
    if (!isTakingIn())
        m_held.push_back({datagram.bytes.toByteArray(), datagram.direction, true,
                          QDateTime::currentMSecsSinceEpoch()});
    else
        takeInjected(datagram.bytes, datagram.direction);
}

void TTerminalSession::takeInjected(QByteArrayView bytes, Direction direction)
{
    // Only sent bytes are refused while a lost link is waited for.
    if (direction == Direction::Tx && refusesSending())
        return;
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

void TTerminalSession::ClearUndoably()
{
    // With memory exhausted there is no undo: the clear is final, which can also let taking in
    // resume.
    if (m_memoryExhausted) {
        Clear();
        return;
    }
    clearPending();
    emit clearedUndoably();
}

void TTerminalSession::UndoClear()
{
    emit clearUndone();
}

void TTerminalSession::ForgetClear()
{
    emit clearForgotten();
}

void TTerminalSession::Clear()
{
    clearPending();
    emit cleared();
    if (!m_memoryExhausted)
        return;
    // Freed memory is returned before the budget is checked again; if it is still over, taking in
    // stays stopped.
    MemoryBudget::returnFreedMemory();
    if (isOverBudget())
        return;
    m_memoryExhausted = false;
    emit memoryRecovered();
    resumeTakingIn();
}

// Pending received bytes belong to the link that ended, not to the first
// datagram of the next one. While bytes are held, the cut waits behind them
// as an empty forced hand-over, which is what cuts what is pending.
void TTerminalSession::endReceivedDatagram()
{
    // Only the first end after an open cuts; an end with no link up does nothing.
    if (!std::exchange(m_linkUp, false))
        return;
    if (isTakingIn())
        FlushReceived();
    else
        m_held.push_back({QByteArray(), Direction::Rx, true, QDateTime::currentMSecsSinceEpoch()});
}

bool TTerminalSession::isAutoReconnect() const
{
    // A value that is no boolean leaves the option as it is by default.
    try {
        // A missing element or attribute reads as True.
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
    // Turning the option off ends a reconnection in progress; an open link stays open.
    if (!on && isReconnecting())
        m_link.close();
}
