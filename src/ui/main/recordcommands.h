#pragma once

#include "capture/capturerecorder.h"

#include <QObject>
#include <QTimer>

class QAction;
class QWidget;
class TTerminalSession;

// Recording to a file: "Record to file..." asks for a file and from then on
// every live datagram the session announces is appended to it, until "Stop
// recording". Once a second the file's name and size are told for the
// status bar. The size limit, 0 for none, is kept in the configuration's
// `recording` element.
class TRecordCommands : public QObject
{
    Q_OBJECT

public:
    TRecordCommands(TTerminalSession &session, QWidget *window);

    // Asks for a file (the dialog asks before replacing one) and starts;
    // errors are shown in a message box.
    void aRecordExecute();
    // Asks for the size limit in megabytes and keeps it.
    void aRecordSizeLimitExecute();

    // Starts recording to the file, begun anew. Throws AppError when it
    // cannot be created.
    void StartRecording(const QString &fileName);
    // Stops; the file is completed in the background (the recorder's
    // stopped() tells when).
    void StopRecording();

    [[nodiscard]] const TCaptureRecorder &recorder() const { return m_recorder; }
    [[nodiscard]] int sizeLimitMegabytes() const;
    // Keeps the limit in the configuration and saves it.
    void setSizeLimitMegabytes(int megabytes);

    QAction *aRecord = nullptr;
    QAction *aStopRecording = nullptr;
    QAction *aRecordSizeLimit = nullptr;

signals:
    // What the status bar shows about the recording; empty when none runs.
    void statusChanged(const QString &text);

private:
    void showState();
    void tellStatus();
    void handleFailure(const QString &reason);

    TTerminalSession &m_session;
    QWidget *m_window;
    TCaptureRecorder m_recorder;
    QTimer m_statusTimer;
};
