#pragma once

#include "capture/capturerecorder.h"
#include "link/reconnector.h"
#include "link/serialport.h"
#include "link/serialreader.h"
#include "link/tcpclient.h"
#include "recordersettings.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

// Records one link to a file without a window: the link's bytes go to the
// recorder, whose writing thread cuts them into datagrams and writes them,
// so that the link's reader only reads (a serial device is read by a thread
// of its own, see TSerialReader; a TCP link by the client's); nothing is
// kept, so memory stays flat however long it runs. A link that cannot be
// opened or is lost is tried again by itself, as the window's session does
// (see TReconnector): a serial device when it is back, a TCP connection
// after 1, 2, 4 ... 30 s.
// Every StatusIntervalMs a line of figures goes to the status stream.
class THeadlessRecorder : public QObject
{
    Q_OBJECT

public:
    // How the run ended, as the program's exit code.
    enum ExitCode
    {
        Stopped = 0,
        BadArguments = 2,
        CannotCreateFile = 3,
        WriteFailed = 4
    };

    static constexpr int StatusIntervalMs = 10000;
    // While this much waits for the writing thread, the link is not read:
    // its bytes wait in the system (a serial line's buffer, the TCP
    // window), so memory stays flat when the disk is slower than the link.
    static constexpr qint64 HoldBackBytes = qint64(512) * 1024;
    static constexpr int HoldBackCheckMs = TSerialReader::HoldBackCheckMs;

    THeadlessRecorder(const RecorderSettings &settings, FILE *statusStream,
                      QObject *parent = nullptr);

    // Creates the file and opens the link; throws AppError when the file
    // cannot be created.
    void Start();
    // Forces the bytes that wait in the splitter out as a datagram, then
    // completes the file.
    void Stop();

    // The figures and the link's state in one line.
    [[nodiscard]] QString statusLine() const;

signals:
    // The run ended, by Stop() or because the file could not be written.
    void finished(int exitCode, const QString &reason);

private:
    void connectSerial();
    void connectTcp();
    void openSerial();
    void startSerialReader();
    void serialLost(quint64 generation);
    void openTcp();
    void waitForDevice();
    void scheduleTcpRetry();
    void updateHoldBack();
    [[nodiscard]] bool holdBack();
    void take(QByteArrayView bytes, qint64 time);
    void linkEnded();
    void printStatus();

    RecorderSettings m_settings;
    FILE *m_statusStream;
    TCaptureRecorder m_recorder;
    TSerialPort m_serial;
    TTcpClient m_tcp;
    TReconnector m_reconnector;
    QDateTime m_nextAttempt;
    QTimer m_statusTimer;
    QTimer m_holdBack;
    QString m_linkState;
    std::atomic<quint64> m_bytes = 0;
    bool m_stopped = false;
    // Counts the serial reader's runs, so that the end of one that was
    // already stopped is not taken for the current one's.
    quint64 m_serialRun = 0;
    // Last, so that it stops before the members it uses go.
    std::unique_ptr<TSerialReader> m_serialReader;
};
