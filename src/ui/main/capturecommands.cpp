/*
 * Provides the commands that save and load capture data. Each action asks for a file name through
 * a dialog that can be replaced, then runs the write or the load in the background behind a modal
 * progress window. Only one job runs at a time. A save holds live data in the capture until the
 * job finishes. Both jobs end by closing the progress window, showing any error and emitting
 * finished.
 */
#include "capturecommands.h"

#include "capture/capture.h"
#include "capture/capturefilewriter.h"
#include "core/backgroundwork.h"
#include "session/captureopening.h"
#include "session/terminalsession.h"
#include "terminallogview.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "workprogress.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The dialog also reports the chosen filter, which fileNameForForm uses to pick the form.
CaptureFileChoice defaultDialog(QWidget *parent, const CaptureFileDialogRequest &request)
{
    QString filter;
    QString fileName = request.kind == CaptureFileDialogRequest::Kind::Save
                           ? QFileDialog::getSaveFileName(parent, QString(), request.fileName,
                                                          request.filter, &filter)
                           : QFileDialog::getOpenFileName(parent, QString(), request.fileName,
                                                          request.filter, &filter);
    return {std::move(fileName), std::move(filter)};
}

QString xmlFilter()
{
    return QStringLiteral("XML data (*.xml)");
}

// The replacement dialog lives here. It stays empty until SetCaptureFileDialog sets it, and while
// it is empty AskCaptureFileName falls back to defaultDialog.
CaptureFileDialog &fileDialog()
{
    static CaptureFileDialog instance;
    return instance;
}

} // namespace

// Setting an empty dialog brings back the default one.
void SetCaptureFileDialog(CaptureFileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

CaptureFileChoice AskCaptureFileName(QWidget *parent, const CaptureFileDialogRequest &request)
{
    return fileDialog() ? fileDialog()(parent, request) : defaultDialog(parent, request);
}

QString PcapngFileFilter()
{
    return QStringLiteral("pcapng (*.pcapng)");
}

QString CaptureFileFilter()
{
    return xmlFilter() + QStringLiteral(";;") + PcapngFileFilter();
}

// A bare name gets ".pcapng" only when the pcapng filter was chosen. For example, "trace" becomes
// "trace.pcapng" with that filter but stays "trace" with the XML filter, while "trace.xml" keeps
// its name under either filter. An empty name, from a cancelled dialog, stays empty.
QString CaptureFileChoice::fileNameForForm() const
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool named = suffix == QLatin1String("xml") || suffix == QLatin1String("pcapng");
    if (fileName.isEmpty() || named || filter != PcapngFileFilter())
        return fileName;
    return fileName + QStringLiteral(".pcapng");
}

TCaptureCommands::TCaptureCommands(TTerminalSession &session, TCapture &capture,
                                   TTerminalLogView *log, QWidget *window)
    : QObject(window), m_session(session), m_capture(capture), m_log(log), m_window(window),
      m_opening(new TCaptureOpening(session, this)), m_saving(new TBackgroundWork(this))
{
    setObjectName(QStringLiteral("captureCommands"));
    aSaveData = named(new QAction(QStringLiteral("Uložit data"), window), "aSaveData");
    aSaveData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    aSaveShown = named(new QAction(QStringLiteral("Uložit zobrazené…"), window), "aSaveShown");
    aOpenData = named(new QAction(QStringLiteral("Načíst data"), window), "aOpenData");
    connect(aSaveData, &QAction::triggered, this, &TCaptureCommands::aSaveDataExecute);
    connect(aSaveShown, &QAction::triggered, this, &TCaptureCommands::aSaveShownExecute);
    connect(aOpenData, &QAction::triggered, this, &TCaptureCommands::aOpenDataExecute);

    connect(&session, &TTerminalSession::openingStarted, log, &TTerminalLogView::beginUpdate);
    connect(&session, &TTerminalSession::openingEnded, log, &TTerminalLogView::endUpdate);
    connect(m_opening, &TCaptureOpening::progressed, this,
            [this](qint64 done, qint64 total) { m_progress->setProgress(done, total); });
    // The progress window closes and any error is shown before the extra reports about dropped
    // tail bytes and skipped parts. finished comes last.
    connect(m_opening, &TCaptureOpening::finished, this,
            [this](const QString &error, qsizetype droppedBytes) {
                end(error);
                if (droppedBytes > 0)
                    emit damagedTailDropped(droppedBytes);
                if (!m_opening->notes().isEmpty())
                    emit partsSkipped(m_opening->notes());
                emit finished();
            });
    connect(m_saving, &TBackgroundWork::progressed, this,
            [this](qint64 done, qint64 total) { m_progress->setProgress(done, total); });
    // This undoes the HoldLive from startSaving, whether the write succeeded, failed or was
    // stopped.
    connect(m_saving, &TBackgroundWork::finished, this, [this](const QString &error) {
        m_capture.ReleaseLive();
        end(error);
        emit finished();
    });
}

TCaptureCommands::~TCaptureCommands() = default;

bool TCaptureCommands::isBusy() const
{
    return m_opening->isRunning() || m_saving->isRunning();
}

void TCaptureCommands::aSaveDataExecute()
{
    saveAsked(&TCaptureCommands::SaveData);
}

void TCaptureCommands::aSaveShownExecute()
{
    saveAsked(&TCaptureCommands::SaveShown);
}

// Both save commands share this path. The default name is data.xml, and an empty name means the
// dialog was cancelled, so nothing is saved.
void TCaptureCommands::saveAsked(void (TCaptureCommands::*save)(const QString &))
{
    const QString fileName =
        AskCaptureFileName(m_window, {CaptureFileDialogRequest::Kind::Save,
                                      QStringLiteral("data.xml"), CaptureFileFilter()})
            .fileNameForForm();
    if (!fileName.isEmpty())
        (this->*save)(fileName);
}

void TCaptureCommands::aOpenDataExecute()
{
    // Opening takes the name as chosen: there is no suffix to add to an existing file.
    const QString fileName = AskCaptureFileName(m_window, {CaptureFileDialogRequest::Kind::Open,
                                                           QString(), CaptureFileFilter()})
                                 .fileName;
    if (!fileName.isEmpty())
        OpenData(fileName);
}

void TCaptureCommands::SaveData(const QString &fileName)
{
    startSaving(fileName, [this, fileName](const CaptureWriteProgress &progress) {
        return m_capture.SaveToFile(fileName, progress);
    });
}

void TCaptureCommands::SaveShown(const QString &fileName)
{
    startSaving(fileName, [this, fileName](const CaptureWriteProgress &progress) {
        // Only the rows the log shows are written, in the form that the name's suffix selects.
        return WriteCaptureFile(fileName, CaptureFormOf(fileName), m_log->shownRows(), progress);
    });
}

// The store and the log's rows must not change under the writing thread:
// live datagrams wait in the capture, and the user's input waits for the
// modal progress window.
void TCaptureCommands::startSaving(const QString &fileName, Write write)
{
    // A command given while a job runs is ignored without a message.
    if (isBusy())
        return;
    m_capture.HoldLive();
    showProgress(fileName, [this] { m_saving->Stop(); });
    // The writer gets a progress callback that sets the total before each amount written, and the
    // run's stop token, which lets it end early when the user cancels.
    m_saving->Start(0, [write = std::move(write)](TBackgroundWork::Run &run) {
        write({[&run](quint64 written, quint64 total) {
                   run.setTotal(qint64(total));
                   run.progress(qint64(written));
               },
               run.stopToken()});
    });
}

void TCaptureCommands::OpenData(const QString &fileName)
{
    if (isBusy())
        return;
    showProgress(fileName, [this] { m_opening->Cancel(); });
    m_opening->Start(fileName);
    // The bar starts at zero of the file's total.
    m_progress->setProgress(0, m_opening->total());
}

void TCaptureCommands::showProgress(const QString &fileName, std::function<void()> cancel)
{
    // Replacing the pointer destroys any earlier progress window. The new one is titled with the
    // file's name without its folder.
    m_progress = std::make_unique<TWorkProgress>(m_window, QFileInfo(fileName).fileName(),
                                                 std::move(cancel));
}

void TCaptureCommands::end(const QString &error)
{
    // The progress window closes before any error box appears. An empty error means the job
    // succeeded.
    m_progress.reset();
    if (!error.isEmpty())
        ShowError(m_window, error);
}
