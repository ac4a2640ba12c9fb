#pragma once

#include "capture/capturerecorder.h"
#include "link/link.h"
#include "link/serialreader.h"
#include "recordersettings.h"

#include <QObject>
#include <QTimer>

#include <cstdio>

// Records one link to a file without a window: the link (TLink, as the
// window's session has it) reads on a thread of its own, and its bytes go to
// the recorder, whose writing thread cuts them into datagrams and writes
// them; nothing is kept, so memory stays flat however long it runs. A link
// that cannot be opened is tried again, and a lost one brought back, by the
// link itself (see TReconnector): a serial device when it is back, a TCP
// connection after 1, 2, 4 ... 30 s.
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
    // While this much waits for the writing thread, the link hands nothing
    // over: its bytes wait in its queue, which holds as much again, and then
    // in the system (a serial line's buffer, the TCP window), so memory
    // stays flat when the disk is slower than the link.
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
    void connectLink();
    void linkOpened();
    void linkEnded(TLink::EndReason reason, int errorCode, const QString &message);
    void retryScheduled(const QDateTime &nextAttempt);
    void retryFailed(const QString &reason);
    void updateHoldBack();
    [[nodiscard]] bool holdBack();
    void take(QByteArrayView bytes, qint64 time);
    void printStatus();

    RecorderSettings m_settings;
    FILE *m_statusStream;
    TCaptureRecorder m_recorder;
    TLink m_link;
    QTimer m_statusTimer;
    QTimer m_holdBack;
    QString m_linkState;
    quint64 m_bytes = 0;
    bool m_stopped = false;
};
