#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QWidget;
class TBackgroundWork;
class TCapture;
class TCaptureOpening;
struct CaptureWriteProgress;
class TWorkProgress;
class TTerminalLogView;
class TTerminalSession;

// What a capture-file dialog is asked to show.
struct CaptureFileDialogRequest
{
    enum class Kind
    {
        Save,
        Open
    };
    Kind kind = Kind::Open;
    // The name proposed to the user; empty for opening.
    QString fileName;
    QString filter;
};

// What the user chose in a capture-file dialog: the name (empty when the user
// cancelled) and the filter selected.
struct CaptureFileChoice
{
    // A dialog may answer with a name alone.
    CaptureFileChoice(QString name = {}, QString selectedFilter = {}) // NOLINT: converts
        : fileName(std::move(name)), filter(std::move(selectedFilter))
    {}

    // The file to write: a name without the extension of a form gets the
    // one of the filter chosen, so that the name tells the form (see
    // CaptureFormOf) as the filter did; a name with one keeps it.
    [[nodiscard]] QString fileNameForForm() const;

    QString fileName;
    QString filter;
};

// Asks the user for a file name.
using CaptureFileDialog =
    std::function<CaptureFileChoice(QWidget *parent, const CaptureFileDialogRequest &request)>;
// Replaces the file dialogs of the capture commands (tests answer without a
// window); an empty function restores the dialogs.
void SetCaptureFileDialog(CaptureFileDialog dialog);
// Asks through the dialog set above, else through the file dialogs.
[[nodiscard]] CaptureFileChoice AskCaptureFileName(QWidget *parent,
                                                   const CaptureFileDialogRequest &request);
// The dialogs' filters: XML data files first, then pcapng files.
[[nodiscard]] QString CaptureFileFilter();
[[nodiscard]] QString PcapngFileFilter();

// The capture-file commands: saving the capture as an XML data file or as
// pcapng, and opening either by handing its datagrams back to the session, which cuts them
// again and announces them to the log. Both run on a thread of their own
// under a modal progress window with a Cancel button, while the link,
// recording and sending go on; one runs at a time.
class TCaptureCommands : public QObject
{
    Q_OBJECT

public:
    // Creates the actions; `window` parents them and the dialogs.
    TCaptureCommands(TTerminalSession &session, TCapture &capture, TTerminalLogView *log,
                     QWidget *window);
    ~TCaptureCommands() override;

    // Asks for a file name and saves or opens.
    void aSaveDataExecute();
    void aSaveShownExecute();
    void aOpenDataExecute();

    // Starts writing the capture to the file; live datagrams that come
    // meanwhile are added after it ends. An error is shown in a message
    // box; a cancelled save leaves the file as it was.
    void SaveData(const QString &fileName);
    // The same for the rows the log's filter lets through.
    void SaveShown(const QString &fileName);
    // Starts opening the file: see TCaptureOpening. The log's repainting is
    // suspended while the file's rows are added. An error is shown in a
    // message box once the opening has ended.
    void OpenData(const QString &fileName);

    // A save or an opening runs.
    [[nodiscard]] bool isBusy() const;

    QAction *aSaveData = nullptr;
    QAction *aSaveShown = nullptr;
    QAction *aOpenData = nullptr;

signals:
    // The file opened was a recording cut off in the middle of an append:
    // this many bytes at its end were left out.
    void damagedTailDropped(qsizetype bytes);
    // The file opened held what the program does not read (blocks of other
    // types or link types in a pcapng file): one line for each kind.
    void partsSkipped(const QStringList &notes);
    // A save or an opening ended, and its error, if any, has been shown.
    void finished();

private:
    using Write = std::function<bool(const CaptureWriteProgress &progress)>;
    void saveAsked(void (TCaptureCommands::*save)(const QString &));
    void startSaving(const QString &fileName, Write write);
    void showProgress(const QString &fileName, std::function<void()> cancel);
    void end(const QString &error);

    TTerminalSession &m_session;
    TCapture &m_capture;
    TTerminalLogView *m_log;
    QWidget *m_window;
    TCaptureOpening *m_opening;
    TBackgroundWork *m_saving;
    std::unique_ptr<TWorkProgress> m_progress;
};
