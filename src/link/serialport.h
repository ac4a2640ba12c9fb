#pragma once

#include "connectionnode.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

// The serial port of the link: settings by port number, opening with the
// operating system's reason on failure, data and modem lines. Events come
// on the thread that owns the object.
class TSerialPort : public QObject
{
    Q_OBJECT

public:
    explicit TSerialPort(QObject *parent = nullptr);
    ~TSerialPort() override;

    void setComNumber(int number);
    [[nodiscard]] int comNumber() const { return m_comNumber; }
    // The device the open port reads, with links of the mapping folder
    // followed (e.g. /dev/ttyUSB0); empty while closed.
    [[nodiscard]] QString devicePath() const;
    // Any rate: rates outside the standard list are set as custom rates.
    void setBaudRate(int rate);
    [[nodiscard]] int baudRate() const { return m_baudRate; }
    // 4 to 8; other values are ignored. Serial drivers take 5 to 8 only, so a
    // port set to 4 fails to open with a reason rather than run with other
    // framing than asked for.
    void setDataBits(int bits);
    [[nodiscard]] int dataBits() const { return m_dataBits; }
    void setParity(Connection::Parity parity);
    [[nodiscard]] Connection::Parity parity() const { return m_parity; }
    void setStopBits(Connection::StopBits stopBits);
    [[nodiscard]] Connection::StopBits stopBits() const { return m_stopBits; }
    // DTR/DSR handshake is not offered by the serial driver: the port then
    // runs without flow control.
    void setFlowControl(Connection::FlowControl flowControl);
    [[nodiscard]] Connection::FlowControl flowControl() const { return m_flowControl; }

    // Opens the device of the port number with the settings. Throws
    // AppError carrying the operating system's reason when it cannot
    // (with a hint on permissions); emits portOpened() when it can.
    void open();
    // Closes the port; emits portClosed() also when it was not open. A device
    // that vanishes while open (unplugged, the other end of a
    // pseudo-terminal closed) closes the port the same way, once, right
    // after deviceVanishing().
    void close();
    [[nodiscard]] bool isOpen() const;

    // "COM%d: %d,%s,%s,%s": number, baud rate, parity letter, data bits, stop bits.
    [[nodiscard]] QString summary() const;

    // For a caller that reads the device on a thread of its own (see
    // TSerialReader): the port is opened for its settings, writing and
    // modem lines, and takeReadDescriptor() gives a descriptor of the device
    // that reads without blocking. The port then reports neither data nor a
    // vanished device: the reader sees both, and the caller closes the port.
    void setReadsItself(bool on) { m_readsItself = on; }
    // Once after each opening, for a port that is read by its caller: the
    // descriptor to read, which the caller closes.
    [[nodiscard]] int takeReadDescriptor();

    [[nodiscard]] QByteArray readAll();
    // Reads no more than this many bytes ahead of readAll() (0: no limit);
    // the rest waits in the system's buffer of the line.
    void setReadLimit(qint64 bytes);
    qint64 write(QByteArrayView data);

    // RTS and DTR are settings of their own, kept while closed and applied
    // on opening; both are on by default. CTS and DSR are polled from the
    // open port every ModemPollMs. Lines a device does not have read as off
    // and ignore writes; closed, all lines read as off.
    [[nodiscard]] bool rts() const { return m_rts; }
    void setRts(bool on);
    [[nodiscard]] bool dtr() const { return m_dtr; }
    void setDtr(bool on);
    [[nodiscard]] bool cts() const { return m_cts; }
    [[nodiscard]] bool dsr() const { return m_dsr; }

    static constexpr int ModemPollMs = 100;

signals:
    void portOpened();
    void portClosed();
    // The device vanished; the port is still open and holds what it read
    // before, for a last readAll(), and closes right after.
    void deviceVanishing();
    void dataReceived();
    // CTS or DSR changed while the port was open.
    void modemLinesChanged();

private:
    void applySettings();
    void applyModemLine(bool rts, bool on);
    void pollModemLines();
    void handleError(QSerialPort::SerialPortError error);
    void closeVanished(quint64 generation);
    [[nodiscard]] QString openFailure(const QString &path) const;
    void openReadDescriptor(const QString &path);

    QSerialPort *m_port;
    QTimer m_modemPoll;
    int m_comNumber = 1;
    // The path the port was last opened by (the port's own name drops /dev/).
    QString m_openedPath;
    int m_baudRate = 9600;
    int m_dataBits = 8;
    Connection::Parity m_parity = Connection::Parity::None;
    Connection::StopBits m_stopBits = Connection::StopBits::One;
    Connection::FlowControl m_flowControl = Connection::FlowControl::None;
    bool m_rts = true;
    bool m_dtr = true;
    bool m_cts = false;
    bool m_dsr = false;
    bool m_modemLinesReadable = false;
    bool m_readsItself = false;
    int m_readDescriptor = -1;
    // Counts openings, so that a close scheduled for a vanished device
    // cannot close a later opening.
    quint64 m_generation = 0;
    bool m_closeScheduled = false;
    QSerialPort::SerialPortError m_lastError = QSerialPort::NoError;
};

// Sets the port's number and line settings from a link's settings. Throws
// ConversionError, changing nothing, when the node they were read from held
// a port, baud rate or data bits that is no number.
void ApplyConnectionToPort(TSerialPort &port, const Connection::ConnectionSettings &settings);
