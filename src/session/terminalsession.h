#pragma once

#include "capture/tarvelparser.h"
#include "core/configfile.h"
#include "core/memorybudget.h"
#include "link/link.h"

#include <QObject>
#include <QTimer>

#include <pugixml.hpp>

#include <array>
#include <deque>
#include <memory>

class TInjectionServer;
struct CaptureFileLeftover;

// The traffic of one run of the program, without a display: the
// configuration document, the datagram splitter, the link (TLink: the serial
// port and the TCP client), the connection node it was opened from and the
// injection server. Received, sent and injected bytes all pass through here
// into the splitter. What happens is reported by typed signals; turning them
// into texts and message boxes is left to whoever shows them.
//
// The session keeps no datagrams: it announces what each hand-over cut as
// one batch (datagramsArrived), and that the bytes still waiting for the
// rest of a datagram changed (pendingChanged). The log's store, a
// recording and any other view subscribe to these.
//
// A link lost without the user closing it is brought back by the link itself
// while the configuration allows it (on by default): a serial link when its
// device is there again, a TCP link after growing pauses. These attempts
// leave the node's `status` and config.xml alone until one succeeds.
// Received bytes still pending when a link ends become a datagram of their
// own.
//
// Once the program's memory passes its budget, no more bytes are taken in:
// the links' bytes wait in them (a TCP peer is held back by flow control),
// injected messages are refused, and memoryExhausted() tells so. Clearing
// the capture takes bytes in again as soon as memory is back within budget.
class TTerminalSession : public QObject
{
    Q_OBJECT

public:
    enum class LinkKind
    {
        Serial,
        Tcp
    };
    Q_ENUM(LinkKind)

    explicit TTerminalSession(QObject *parent = nullptr);
    ~TTerminalSession() override;

    [[nodiscard]] ConfigFile &config() { return m_config; }
    [[nodiscard]] const ConfigFile &config() const { return m_config; }
    [[nodiscard]] TSerialPort &serialPort() { return m_link.serialPort(); }
    // What reads the serial port and hands its bytes over.
    [[nodiscard]] const TSerialDelivery &serialDelivery() const { return m_link.serialDelivery(); }
    [[nodiscard]] TTcpClient &tcpClient() { return m_link.tcpClient(); }

    // Opens the node's link, closing whatever link was open first. A null
    // node only closes and forgets the current connection.
    void OpenConnection(const pugi::xml_node &node);
    // At start: reopens the link that was open or waited for when the
    // program last ended (see RememberLinkAtExit), waiting for it if it is
    // not there yet; without one, or with reconnecting off, the newest
    // connection whose last opening went well.
    void ReopenAtStart();
    // At exit, before the configuration is saved: with reconnecting on, the
    // reconnect element remembers the link that is open or waited for, so
    // that the next start takes it up again; otherwise it remembers none.
    // The connections' `status` is left as it is.
    void RememberLinkAtExit();
    // Opens the current connection again; without one, asks for one.
    void Connect();
    // Closes the open link, and gives up a TCP connection still being set up.
    void Disconnect();
    // Closes the open link, else reopens the last one, else asks for one.
    void ToggleLink();
    // Sets `status` of the current connection node, without saving.
    void SetConnectionStatus(const QString &status);
    [[nodiscard]] pugi::xml_node currentConnection() const { return CurrentConnection; }

    // The serial port is open or the TCP connection is established.
    [[nodiscard]] bool isLinkOpen() const;

    // Lost links are brought back by themselves; kept in config.xml, which
    // is saved at once. Switching it off gives up a link being waited for.
    [[nodiscard]] bool isAutoReconnect() const;
    void setAutoReconnect(bool on);
    // A lost link is being waited for or tried again.
    [[nodiscard]] bool isReconnecting() const { return m_link.isReconnecting(); }
    [[nodiscard]] TReconnector &reconnector() { return m_link.reconnector(); }

    // Writes bytes to the open link, if any, and logs them as sent; while a
    // lost link is waited for, does neither (see notSentLinkLost).
    void SendData(QByteArrayView data, bool force);
    // The send line: pending received bytes are flushed first, then the
    // line's bytes in brace notation go out as one datagram.
    void SendLine(const QString &line);
    // The same for a line already read from the notation, which a repeated
    // line is once, not at every sending.
    void SendLineBytes(QByteArrayView bytes);
    // Forces the pending received bytes out as one datagram.
    void FlushReceived();
    // An injected message: selector byte (1 received, else sent), then the
    // bytes, which become one datagram and are not written to the link.
    void TakeInjectedMessage(QByteArrayView message);
    // Listens for injected messages; false when another instance has the socket.
    bool StartInjectionServer(const QString &path);
    [[nodiscard]] TInjectionServer *injectionServer() const { return m_injectionServer; }

    // The received or sent bytes that wait for the rest of a datagram, and
    // the stream position of their first byte (see TTarvelParser). The view
    // is valid until the next hand-over.
    [[nodiscard]] QByteArrayView pending(Direction direction) const;
    [[nodiscard]] quint64 pendingOffset(Direction direction) const;
    // What they wait for, by the rules that cut them.
    [[nodiscard]] PendingWait waitingFor(Direction direction) const;

    // Received bytes that wait longer than the gap with no new byte become a
    // datagram of their own, as FlushReceived() makes one; a gap of 0
    // switches this off, as it is by default. Kept in config.xml, which is
    // saved at once; RestorePendingFlush() takes it up after loading.
    static constexpr int MinFlushGapMs = 10;
    static constexpr int MaxFlushGapMs = 10000;
    [[nodiscard]] int pendingFlushGapMs() const { return m_flushGapMs; }
    void setPendingFlushGapMs(int gapMs);
    void RestorePendingFlush();

    // Opening a capture file. The file's datagrams are cut again apart from
    // the traffic (see CaptureFileLoader), which goes on meanwhile and is
    // announced as live at once.
    // - StartOpening() tells openingStarted().
    // - BeginLoading(), once the file has been found whole, lets the
    //   pending bytes go and tells loadingStarted(). A direction that had
    //   live bytes since the opening started keeps its pending bytes, so
    //   that none of them is lost.
    // - AnnounceLoaded() announces a batch cut from the file.
    // - EndOpening() takes the bytes the file left waiting and tells
    //   openingEnded(). A direction that had no live bytes since the
    //   opening started keeps the file's bytes pending, as if they had just
    //   come; otherwise they become a datagram of their own, so that they
    //   are neither lost nor joined with live bytes.
    void StartOpening();
    void BeginLoading();
    void AnnounceLoaded(const DatagramBatch &batch);
    void EndOpening(const CaptureFileLeftover &rx, const CaptureFileLeftover &tx);
    [[nodiscard]] bool isOpening() const { return m_opening; }
    // Hands bytes over without force and announces what they cut as loaded.
    void LoadData(QByteArrayView data, Direction direction, qint64 time);

    // Empties the pending buffers and tells the subscribers (cleared()) to
    // let their datagrams go; resumes taking bytes in when that brings
    // memory back within its budget.
    void Clear();
    // The user's clear: the subscribers keep their datagrams aside
    // (clearedUndoably()) until ForgetClear() or UndoClear(), which brings
    // them back before those that came since (clearUndone()). Bytes that
    // waited go all the same. While memory is used up, a plain Clear(),
    // which lets the memory go.
    void ClearUndoably();
    void UndoClear();
    void ForgetClear();

    [[nodiscard]] const MemoryBudget &memoryBudget() const { return m_memoryBudget; }
    // Bytes are not taken in because memory is used up.
    [[nodiscard]] bool isMemoryExhausted() const { return m_memoryExhausted; }
    // Writes the configuration; a failure is reported by configSaveFailed().
    void SaveConfig();

signals:
    // The datagrams one hand-over cut, in order; announced once per
    // hand-over that cut any.
    void datagramsArrived(const DatagramBatch &batch);
    // The pending bytes of the direction changed.
    void pendingChanged(Direction direction);
    // The traffic was cleared: subscribers let their datagrams go.
    void cleared();
    // The user's clear (see ClearUndoably): subscribers keep their
    // datagrams aside, bring them back, or let them go.
    void clearedUndoably();
    void clearUndone();
    void clearForgotten();
    // A capture file is being opened, until openingEnded(). Once it has
    // been found whole, loadingStarted() tells that its datagrams follow as
    // loaded batches; live ones may come between them all the while.
    void openingStarted();
    void loadingStarted();
    void openingEnded();
    // Bytes from the link have been handed to the splitter.
    void received(qsizetype byteCount);
    // The serial port of the number is about to be opened.
    void serialOpening(int comNumber);
    // The serial port opened; `summary` is its number and line settings,
    // `device` the device it reads.
    void serialOpened(const QString &summary, const QString &device);
    void tcpConnecting();
    void tcpConnected(const QString &address, int port);
    // The open link closed: by the user, by the peer or because its device vanished.
    void linkClosed();
    // The serial port's device vanished at `when`; it is waited for.
    void serialVanished(int comNumber, const QDateTime &when);
    // The lost TCP link is tried again at `nextAttempt`.
    void reconnectScheduled(const QDateTime &nextAttempt);
    // The TCP link failed: the socket error number and the system's reason.
    void tcpError(int socketErrorCode, const QString &reason);
    // The node's link could not be opened at all; `reason` tells why.
    void openingFailed(TTerminalSession::LinkKind kind, const QString &reason);
    // A link was asked for while no connection node is known.
    void connectionRequested();
    void configSaveFailed(const QString &message);
    // Memory passed its budget: bytes are no longer taken in.
    void memoryExhausted(std::size_t budgetBytes);
    // Bytes are taken in again.
    void memoryRecovered();
    // The TCP peer does not take what is sent: the bytes were not written
    // to the link; `unsentBytes` still wait for it.
    void sendRefused(qint64 unsentBytes);
    // Bytes to send came while a lost link is waited for: they were
    // neither written nor logged as sent.
    void notSentLinkLost();

private:
    // What came in while memory was used up, in order.
    struct HeldBytes
    {
        QByteArray bytes;
        Direction direction;
        bool injected;
        qint64 time;
    };
    [[nodiscard]] bool isTakingIn() const { return !m_memoryExhausted; }
    void clearPending();
    void clearPending(Direction direction);
    // Hands bytes to the splitter and announces what changed.
    void handOver(QByteArrayView data, Direction direction, bool force, qint64 time,
                  DatagramBatch::Origin origin = DatagramBatch::Origin::Live);
    void handOverReceived(const QByteArray &bytes, qint64 time);
    void takeInjected(QByteArrayView bytes, Direction direction);
    void endOpeningLeftover(Direction direction, const CaptureFileLeftover &leftover);
    void handOverHeld();
    void resumeTakingIn();
    void updateLinkHolds();
    void watchMemory(qsizetype byteCount);
    void stopForMemory();
    [[nodiscard]] bool isOverBudget() const;

    // The link's events, told as the session's own.
    void connectLinkEvents();
    void linkOpening();
    void linkConnecting();
    void linkOpened();
    void linkEnded(TLink::EndReason reason, int errorCode, const QString &message);
    void takeReceived(const QByteArray &bytes, qint64 time);
    void endReceivedDatagram();
    void openConnection(const pugi::xml_node &node, bool waitIfMissing);
    [[nodiscard]] bool refusesSending();

    ConfigFile m_config;
    TTarvelParser m_parser;
    DatagramBatchBuilder m_cut;
    // Before the link, whose queue takes a share of it.
    MemoryBudget m_memoryBudget;
    TLink m_link;
    QTimer m_pendingFlush;
    int m_flushGapMs = 0;
    pugi::xml_node CurrentConnection;
    TInjectionServer *m_injectionServer = nullptr;
    // A link is open, so its end cuts what is pending.
    bool m_linkUp = false;

    std::deque<HeldBytes> m_held;
    bool m_opening = false;
    // Live bytes of the direction were handed over since the opening began.
    std::array<bool, 2> m_liveWhileOpening{};
    bool m_memoryExhausted = false;
    qsizetype m_takenSinceMemoryCheck = 0;
};
