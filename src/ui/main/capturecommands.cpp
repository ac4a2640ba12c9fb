#include "capturecommands.h"

#include "capture/capture.h"
#include "capture/capturefilereader.h"
#include "capture/capturefilewriter.h"
#include "core/apperror.h"
#include "session/receivehold.h"
#include "session/terminalsession.h"
#include "shownprogress.h"
#include "terminallogview.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/common/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <climits>

namespace {

// While a file is opened the progress window is repainted, and timers run,
// but the user's input waits. The link's bytes are kept from the splitter by
// a hold on the session instead: they also come as queued calls from the
// TCP reading thread, which no flag here could keep back.
constexpr QEventLoop::ProcessEventsFlags KeepPainting =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

QString defaultDialog(QWidget *parent, const CaptureFileDialogRequest &request)
{
    if (request.kind == CaptureFileDialogRequest::Kind::Save)
        return QFileDialog::getSaveFileName(parent, QString(), request.fileName, request.filter);
    return QFileDialog::getOpenFileName(parent, QString(), request.fileName, request.filter);
}

CaptureFileDialog &fileDialog()
{
    static CaptureFileDialog instance;
    return instance;
}

// The log's repainting suspended for as long as the scope lasts.
class BatchUpdate
{
public:
    explicit BatchUpdate(TTerminalLogView *view) : m_view(view) { m_view->beginUpdate(); }
    ~BatchUpdate() { m_view->endUpdate(); }
    BatchUpdate(const BatchUpdate &) = delete;
    BatchUpdate &operator=(const BatchUpdate &) = delete;

private:
    TTerminalLogView *m_view;
};

} // namespace

void SetCaptureFileDialog(CaptureFileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

QString AskCaptureFileName(QWidget *parent, const CaptureFileDialogRequest &request)
{
    return fileDialog() ? fileDialog()(parent, request) : defaultDialog(parent, request);
}

QString CaptureFileFilter()
{
    return QStringLiteral("XML data (*.xml)");
}

TCaptureCommands::TCaptureCommands(TTerminalSession &session, TCapture &capture,
                                   TTerminalLogView *log, QWidget *window)
    : QObject(window), m_session(session), m_capture(capture), m_log(log), m_window(window)
{
    setObjectName(QStringLiteral("captureCommands"));
    aSaveData = named(new QAction(QStringLiteral("Uložit data"), window), "aSaveData");
    aSaveData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    aSaveShown = named(new QAction(QStringLiteral("Uložit zobrazené…"), window), "aSaveShown");
    aOpenData = named(new QAction(QStringLiteral("Načíst data"), window), "aOpenData");
    connect(aSaveData, &QAction::triggered, this, &TCaptureCommands::aSaveDataExecute);
    connect(aSaveShown, &QAction::triggered, this, &TCaptureCommands::aSaveShownExecute);
    connect(aOpenData, &QAction::triggered, this, &TCaptureCommands::aOpenDataExecute);
}

void TCaptureCommands::aSaveDataExecute()
{
    saveAsked(&TCaptureCommands::SaveData);
}

void TCaptureCommands::aSaveShownExecute()
{
    saveAsked(&TCaptureCommands::SaveShown);
}

void TCaptureCommands::saveAsked(void (TCaptureCommands::*save)(const QString &))
{
    const QString fileName =
        AskCaptureFileName(m_window, {CaptureFileDialogRequest::Kind::Save,
                                      QStringLiteral("data.xml"), CaptureFileFilter()});
    if (fileName.isEmpty())
        return;
    RunReportingErrors(m_window, [this, save, &fileName] { (this->*save)(fileName); });
}

void TCaptureCommands::aOpenDataExecute()
{
    const QString fileName = AskCaptureFileName(
        m_window, {CaptureFileDialogRequest::Kind::Open, QString(), CaptureFileFilter()});
    if (fileName.isEmpty())
        return;
    RunReportingErrors(m_window, [this, &fileName] { OpenData(fileName); });
}

void TCaptureCommands::SaveData(const QString &fileName)
{
    m_capture.SaveToFile(fileName);
}

void TCaptureCommands::SaveShown(const QString &fileName)
{
    WriteCaptureFile(fileName, m_log->shownRows());
}

void TCaptureCommands::OpenData(const QString &fileName)
{
    // Destroyed in reverse order, also when an error leaves: the log's
    // repainting resumes, the progress window closes, the cursor returns,
    // and what arrived meanwhile goes to the splitter.
    const TReceiveHold hold(m_session);
    const WaitCursor cursor;
    ShownProgress progress(m_window, KeepPainting);
    const TCaptureFileReader reader(fileName);

    try {
        reader.HandOver(TCaptureFileReader::BatchSink());
    } catch (const ConversionError &) {
        // Opening stops at the same datagram, after those before it.
    }
    m_session.StartLoading();
    m_capture.Restart();
    progress.setMaximum(reader.fileSize());
    const BatchUpdate batch(m_log);
    reader.HandOver([this](QByteArrayView data, Direction direction,
                           qint64 time) { m_session.LoadData(data, direction, time); },
                    [&progress](qint64 bytes) { progress.advance(bytes); });
    if (reader.droppedBytes() > 0)
        emit damagedTailDropped(reader.droppedBytes());
}
