#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TCapture;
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

// Asks the user for a file name; an empty name means the user cancelled.
using CaptureFileDialog =
    std::function<QString(QWidget *parent, const CaptureFileDialogRequest &request)>;
// Replaces the file dialogs of the capture commands (tests answer without a
// window); an empty function restores the dialogs.
void SetCaptureFileDialog(CaptureFileDialog dialog);
// Asks through the dialog set above, else through the file dialogs.
[[nodiscard]] QString AskCaptureFileName(QWidget *parent, const CaptureFileDialogRequest &request);
// The dialogs' filter for XML data files.
[[nodiscard]] QString CaptureFileFilter();

// The capture-file commands: saving the splitter's capture as an XML data
// file, and opening one by handing its datagrams back to the splitter,
// which cuts them again and adds their rows to the log.
class TCaptureCommands : public QObject
{
    Q_OBJECT

public:
    // Creates the actions; `window` parents them and the dialogs.
    TCaptureCommands(TTerminalSession &session, TCapture &capture, TTerminalLogView *log,
                     QWidget *window);

    // Asks for a file name and saves; errors are shown in a message box.
    void aSaveDataExecute();
    // Asks for a file name and saves the rows the log shows; errors are
    // shown in a message box.
    void aSaveShownExecute();
    // Asks for a file name and opens; errors are shown in a message box.
    void aOpenDataExecute();

    // Writes the capture to the file. Throws AppError when it cannot.
    void SaveData(const QString &fileName);
    // Writes the rows the log's filter lets through, in the same form.
    // Throws AppError when it cannot.
    void SaveShown(const QString &fileName);
    // Opens the file under a wait cursor and the progress window: empties
    // the splitter and hands it every datagram of the file without force,
    // with the log's repainting suspended. A file that cannot be read or
    // parsed changes nothing; a data pair that is not hex stops the opening
    // there, and what was handed over before stays. The clean-up (log,
    // progress window, cursor) has run when an error is thrown. Bytes that
    // arrive meanwhile (link, injection) are handed to the splitter after
    // the file's datagrams, once the opening has ended.
    void OpenData(const QString &fileName);

    QAction *aSaveData = nullptr;
    QAction *aSaveShown = nullptr;
    QAction *aOpenData = nullptr;

signals:
    // The file opened was a recording cut off in the middle of an append:
    // this many bytes at its end were left out.
    void damagedTailDropped(qsizetype bytes);

private:
    void saveAsked(void (TCaptureCommands::*save)(const QString &));

    TTerminalSession &m_session;
    TCapture &m_capture;
    TTerminalLogView *m_log;
    QWidget *m_window;
};
