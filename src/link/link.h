#pragma once

#include "connectionnode.h"
#include "reconnector.h"
#include "serialport.h"
#include "tcpclient.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <functional>

class TSerialDelivery;

// One link of the program, opened from its settings (see ReadConnection for
// a configuration node's): the serial port `AfComPort1` or the TCP client
// `ClientSocket1`, at most one of them open at a time. Both are read on
// threads of their own; their bytes come here with the time they were
// handed over, and their ends with a reason, so that the window's session
// and the recorder without a window see every link alike.
//
// A link lost without close() is brought back by itself while the test set
// by setReconnects() allows it: a serial link when its device is there
// again, a TCP link after growing pauses (see TReconnector). The link's own
// attempts report no opening(); a TCP attempt reports connecting(), and
// either reports opened() once it succeeds.
//
// A new kind of link is added in this class alone: a transport member
// beside the two, its branch in open(), close(), isOpen(), write(), hold(),
// queuedBytes() and waitForLink() (with a retry of its own), and its events
// turned into opened(), bytesArrived() and ended() in a connect...() of its
// own. The session and the recorder then carry it as they are, but for
// what they show of a kind by name (the session's serialOpened(),
// tcpConnected()).
class TLink : public QObject
{
    Q_OBJECT

public:
    enum class EndReason
    {
        // close() ended it, or gave up an opening or the waiting.
        ClosedByUser,
        // The TCP peer ended the connection in order.
        PeerClosed,
        // The serial device went away (unplugged, the other end of a
        // pseudo-terminal closed, a read error).
        DeviceVanished,
        // A TCP connection could not be made or broke; the socket error
        // number and the system's message tell why.
        Failed
    };
    Q_ENUM(EndReason)

    // The port a TCP node without one is opened at.
    static constexpr int DefaultTcpPort = 2048;

    // Received bytes not handed over yet wait in each transport up to its
    // own limit (TSerialDelivery::QueueLimit, TTcpClient::DefaultQueueLimit),
    // or up to `queueLimit`; beyond that the reader holds the device or the
    // peer back.
    explicit TLink(QObject *parent = nullptr);
    explicit TLink(std::size_t queueLimit, QObject *parent = nullptr);
    TLink(std::size_t serialQueueLimit, std::size_t tcpQueueLimit, QObject *parent);
    ~TLink() override;

    // Opens the link the settings describe, after closing an open one. Throws
    // AppError, having opened nothing, when the settings cannot be opened
    // (a number of the node that is no number, a port or device that cannot
    // be opened, an address that is no numeric IPv4 address); a TCP
    // connection is made from the event loop and fails by ended().
    void open(const Connection::ConnectionSettings &settings);
    // Closes the link, gives up a TCP connection being made and ends the
    // waiting for a lost link. ended(ClosedByUser) follows at once, whatever
    // was open, so that whoever shows the link's state always hears of it.
    void close();
    // The serial port is open or the TCP connection is established.
    [[nodiscard]] bool isOpen() const;
    // The settings of the last opening.
    [[nodiscard]] const Connection::ConnectionSettings &settings() const { return m_settings; }
    [[nodiscard]] Connection::Kind kind() const { return m_settings.kind; }

    // Writes to the open link. False when the bytes were refused: the TCP
    // peer has not taken what was sent before (see TTcpClient::write).
    bool write(QByteArrayView data);

    // While held, received bytes wait in the link (see TChunkDelivery).
    void hold(bool held);
    // Bytes read off the link and not handed over yet.
    [[nodiscard]] std::size_t queuedBytes() const;

    // Whether a lost link is brought back; asked at each loss. By default
    // always.
    void setReconnects(std::function<bool()> reconnects) { m_reconnects = std::move(reconnects); }
    // Tries the last settings again later, as after a loss: for a caller
    // whose opening failed and that keeps trying.
    void retryLater();
    // A lost link is waited for or tried again.
    [[nodiscard]] bool isReconnecting() const { return m_reconnector.isActive(); }
    [[nodiscard]] TReconnector &reconnector() { return m_reconnector; }

    [[nodiscard]] TSerialPort &serialPort() { return AfComPort1; }
    [[nodiscard]] const TSerialPort &serialPort() const { return AfComPort1; }
    [[nodiscard]] TTcpClient &tcpClient() { return ClientSocket1; }
    [[nodiscard]] const TTcpClient &tcpClient() const { return ClientSocket1; }
    [[nodiscard]] const TSerialDelivery &serialDelivery() const { return *m_serialDelivery; }

signals:
    // open() took the settings and opens the link now.
    void opening();
    // A TCP connection is being made, by open() or by an attempt of the link's own.
    void connecting();
    // The link is open: the serial port opened or the TCP connection is established.
    void opened();
    // Received bytes, and when they were handed over.
    void bytesArrived(const QByteArray &bytes, qint64 time);
    // The link ended, or its TCP connection could not be made. Every byte
    // received before was announced. `errorCode` and `message` are the
    // socket error number and the system's reason of a failure, else 0 and
    // empty.
    void ended(TLink::EndReason reason, int errorCode, const QString &message);
    // The lost serial link waits for the device of the port number.
    void waitingForDevice(int comNumber);
    // The lost TCP link is tried again at `nextAttempt`.
    void retryScheduled(const QDateTime &nextAttempt);
    // An attempt of the link's own could not open it; a serial link tries
    // again at the device's next look, a TCP link (whose address cannot
    // have become wrong) gives up.
    void retryFailed(const QString &reason);

private:
    void connectSerial();
    void connectTcp();
    void openSerial();
    void openTcp();
    void takeOpened();
    void takeEnd(EndReason reason, int errorCode = 0, const QString &message = {});
    void waitForLink();
    void retrySerial();
    void retryTcp();

    TSerialPort AfComPort1;
    TSerialDelivery *m_serialDelivery;
    TTcpClient ClientSocket1;
    TReconnector m_reconnector;
    Connection::ConnectionSettings m_settings;
    std::function<bool()> m_reconnects = [] { return true; };
    // close() is under way: the transports' own ends are its one end.
    bool m_closing = false;
    bool m_serialOpen = false;
};
