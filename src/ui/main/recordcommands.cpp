#include "recordcommands.h"

#include "capturecommands.h"
#include "core/xmlattribute.h"
#include "session/terminalsession.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/lang/messagekeys.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>

namespace {

constexpr int StatusIntervalMs = 1000;
constexpr qint64 Megabyte = 1024 * 1024;
// The largest limit offered: a terabyte.
constexpr int LargestLimitMegabytes = 1024 * 1024;

} // namespace

TRecordCommands::TRecordCommands(TTerminalSession &session, QWidget *window)
    : QObject(window), m_session(session), m_window(window)
{
    setObjectName(QStringLiteral("recordCommands"));
    aRecord = named(new QAction(QStringLiteral("Nahrávat do souboru…"), window), "aRecord");
    aStopRecording =
        named(new QAction(QStringLiteral("Zastavit nahrávání"), window), "aStopRecording");
    aRecordSizeLimit =
        named(new QAction(QStringLiteral("Omezit velikost nahrávky…"), window), "aRecordSizeLimit");
    connect(aRecord, &QAction::triggered, this, &TRecordCommands::aRecordExecute);
    connect(aStopRecording, &QAction::triggered, this, &TRecordCommands::StopRecording);
    connect(aRecordSizeLimit, &QAction::triggered, this, &TRecordCommands::aRecordSizeLimitExecute);
    connect(&m_recorder, &TCaptureRecorder::failed, this, &TRecordCommands::handleFailure);
    // Only live traffic is recorded: an opened file's datagrams are not.
    connect(&session, &TTerminalSession::datagramsArrived, &m_recorder,
            qOverload<const DatagramBatch &>(&TCaptureRecorder::Append));
    m_statusTimer.setInterval(StatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &TRecordCommands::tellStatus);
    showState();
}

void TRecordCommands::aRecordExecute()
{
    const QString fileName =
        AskCaptureFileName(m_window, {CaptureFileDialogRequest::Kind::Save,
                                      QStringLiteral("recording.xml"), CaptureFileFilter()})
            .fileNameForForm();
    if (fileName.isEmpty())
        return;
    RunReportingErrors(m_window, [this, &fileName] { StartRecording(fileName); });
}

void TRecordCommands::aRecordSizeLimitExecute()
{
    bool ok = false;
    const int megabytes = QInputDialog::getInt(
        m_window, aRecordSizeLimit->text().remove(u'…'), GetText(Messages::RecordingSizeLimit),
        sizeLimitMegabytes(), 0, LargestLimitMegabytes, 1, &ok);
    if (ok)
        setSizeLimitMegabytes(megabytes);
}

int TRecordCommands::sizeLimitMegabytes() const
{
    const pugi::xml_node node = m_session.config().root().child("recording");
    bool ok = false;
    const int megabytes = ReadAttribute(node, "sizeLimitMB", 0).toInt(&ok);
    return ok && megabytes > 0 ? megabytes : 0;
}

void TRecordCommands::setSizeLimitMegabytes(int megabytes)
{
    WriteAttribute(m_session.config().child("recording"), "sizeLimitMB", megabytes);
    m_session.SaveConfig();
}

void TRecordCommands::StartRecording(const QString &fileName)
{
    m_recorder.Start(fileName, qint64(sizeLimitMegabytes()) * Megabyte);
    m_statusTimer.start();
    showState();
}

void TRecordCommands::StopRecording()
{
    // The last writes and the sync may take long on a slow disk; the window
    // goes on meanwhile.
    m_recorder.StopInBackground();
    m_statusTimer.stop();
    showState();
}

void TRecordCommands::handleFailure(const QString &reason)
{
    // The failure may be that of a recording that was finishing in the
    // background while a new one runs.
    if (!m_recorder.isRecording())
        m_statusTimer.stop();
    showState();
    ShowMessage(m_window, GetText(Messages::RecordingFailed).replace(QStringLiteral("%s"), reason));
}

void TRecordCommands::showState()
{
    const bool recording = m_recorder.isRecording();
    aRecord->setVisible(!recording);
    aStopRecording->setVisible(recording);
    tellStatus();
}

void TRecordCommands::tellStatus()
{
    if (!m_recorder.isRecording()) {
        emit statusChanged(QString());
        return;
    }
    // The size goes in first: a file's name may hold "%d", a number never "%s".
    emit statusChanged(
        GetText(Messages::RecordingStatus)
            // Rounded up, so that a file with anything in it never reads 0 kB.
            .replace(QStringLiteral("%d"), QString::number((m_recorder.fileSize() + 1023) / 1024))
            .replace(QStringLiteral("%s"), QFileInfo(m_recorder.fileName()).fileName()));
}
