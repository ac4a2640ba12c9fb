#pragma once

#include "capture/capturerecorder.h"
#include "link/serialport.h"
#include "link/tcpclient.h"
#include "recordersettings.h"

#include <QObject>
#include <QTimer>

#include <cstdio>

// Records one link to a file without a window: the link's bytes go to the
// recorder, whose writing thread cuts them into datagrams and writes them,
// so that this thread only reads; nothing is kept, so memory stays flat
// however long it runs. A link that cannot be
// opened or is lost is tried again by itself: a serial device every
// SerialPollMs until it is back, a TCP connection after 1, 2, 4 ... 30 s.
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

    static constexpr int SerialPollMs = 1000;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 30000;
    static constexpr int StatusIntervalMs = 10000;
    // While this much waits for the writing thread, the link is not read:
    // its bytes wait in the system (a serial line's buffer, the TCP
    // window), so memory stays flat when the disk is slower than the link.
    static constexpr qint64 HoldBackBytes = qint64(512) * 1024;
    static constexpr int HoldBackCheckMs = 5;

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
    void openTcp();
    void scheduleTcpRetry();
    void readLink();
    [[nodiscard]] bool holdBack();
    void take(const QByteArray &bytes);
    void linkEnded();
    void printStatus();

    RecorderSettings m_settings;
    FILE *m_statusStream;
    TCaptureRecorder m_recorder;
    TSerialPort m_serial;
    TTcpClient m_tcp;
    QTimer m_retry;
    QTimer m_statusTimer;
    QTimer m_holdBack;
    int m_nextRetryMs = FirstRetryMs;
    QString m_linkState;
    quint64 m_bytes = 0;
    bool m_stopped = false;
};
