#include "capture/capturerows.h"
#include "capture/filesizelimit.h"
#include "capturework.h"
#include "session/sessionlinks.h"
#include "ui/common/messagebox.h"
#include "ui/main/capturecommands.h"
#include "ui/main/mainwindow.h"
#include "ui/main/recordcommands.h"
#include "ui/main/statusbar.h"

#include "mainwindowfolder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray FrameA = QByteArray::fromHex("2A610008010223148107AA0D");

// The File menu's item of the action, as the user sees it.
QAction *fileMenuItem(TfMainTarvelTerm &window, const char *itemName)
{
    auto *file = window.findChild<QMenu *>(u"mimFile"_s);
    for (QAction *item : file->actions())
        if (item->objectName() == QLatin1StringView(itemName))
            return item;
    return nullptr;
}

} // namespace

// Recording from the main window: the File menu's command, the status bar,
// opening the file while it is recorded, and the size limit's setting.
class TestRecordCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_messages;
    QList<CaptureFileDialogRequest> m_requests;

private slots:
    void initTestCase()
    {
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
        SetCaptureFileDialog([this](QWidget *, const CaptureFileDialogRequest &request) {
            m_requests << request;
            return m_dir.filePath(u"rec.xml"_s);
        });
    }
    void init()
    {
        enterEmptyFolder(m_dir);
        m_messages.clear();
        m_requests.clear();
    }

    // The command asks for a file to save, becomes "Zastavit nahrávání",
    // and the status bar names the file and its size; every datagram goes
    // to the file, and opening the file meanwhile neither stops recording
    // nor records the file's own datagrams again.
    void recordingFromTheFileMenu()
    {
        TfMainTarvelTerm window;
        window.show();
        QAction *record = fileMenuItem(window, "mimRecord");
        QAction *stop = fileMenuItem(window, "mimStopRecording");
        QVERIFY(record && stop);
        QVERIFY(record->isVisible() && !stop->isVisible());
        QCOMPARE(record->text(), u"Nahrávat do souboru…"_s);

        record->trigger();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.first().kind, CaptureFileDialogRequest::Kind::Save);
        QVERIFY(!record->isVisible() && stop->isVisible());
        QCOMPARE(stop->text(), u"Zastavit nahrávání"_s);

        window.session().TakeInjectedMessage("\x01" + FrameA);
        window.session().SendData("HELLO\r", false);
        const QStringList traffic = CaptureRows(window.capture().datagrams());
        QCOMPARE(traffic.size(), 2);
        TStatusBar *status = window.statusPanels();
        QTRY_COMPARE(status->panelText(TStatusBar::VersionPanel), u"Nahrávání rec.xml: 1 kB"_s);
        QTRY_COMPARE(OpenedRows(m_dir.filePath(u"rec.xml"_s)), traffic);

        window.captureCommands().OpenData(m_dir.filePath(u"rec.xml"_s));
        QVERIFY(WaitForCaptureWork(window.captureCommands()));
        QCOMPARE(CaptureRows(window.capture().datagrams()), traffic);
        QVERIFY(window.recordCommands().recorder().isRecording());

        // Stopping does not wait for the file; it is complete once the
        // recorder says so, without what was sent after.
        QSignalSpy stopped(&window.recordCommands().recorder(), &TCaptureRecorder::stopped);
        stop->trigger();
        QVERIFY(record->isVisible() && !stop->isVisible());
        QVERIFY(status->panelText(TStatusBar::VersionPanel).startsWith(u"ver."_s));
        window.session().SendData("AFTER\r", false);
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(OpenedRows(m_dir.filePath(u"rec.xml"_s)), traffic);
        QVERIFY(m_messages.isEmpty());
    }

    // The status names the file as it is, also when its name holds "%d".
    void aFileNameIsShownAsItIs()
    {
        TfMainTarvelTerm window;
        TStatusBar *status = window.statusPanels();
        window.recordCommands().StartRecording(m_dir.filePath(u"rec%d.xml"_s));
        QCOMPARE(status->panelText(TStatusBar::VersionPanel), u"Nahrávání rec%d.xml: 1 kB"_s);
        window.recordCommands().StopRecording();
    }

    // A disk that fills up stops recording with a message; the window goes on.
    void aFullDiskStopsRecordingWithAMessage()
    {
        TfMainTarvelTerm window;
        window.show();
        QAction *record = fileMenuItem(window, "mimRecord");
        {
            const FileSizeLimit limit(4096);
            record->trigger();
            QVERIFY(window.recordCommands().recorder().isRecording());
            for (int i = 0; i < 200; ++i)
                window.session().SendData("HELLO WORLD\r", false);
            QTRY_COMPARE(m_messages.size(), 1);
        }
        QVERIFY2(m_messages.first().startsWith(u"Nahrávání bylo zastaveno. "_s),
                 qPrintable(m_messages.first()));
        QVERIFY(m_messages.first().contains(m_dir.filePath(u"rec.xml"_s)));
        QVERIFY(record->isVisible());
        QVERIFY(window.statusPanels()->panelText(TStatusBar::VersionPanel).startsWith(u"ver."_s));
        window.session().SendData("AFTER\r", false);
        QCOMPARE(window.capture().datagrams().size(), 201u);
    }

    // A recording cut off in an append opens, with a note of what was left out.
    void aDamagedRecordingOpensWithANote()
    {
        TfMainTarvelTerm window;
        const QString path = m_dir.filePath(u"cut.xml"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data><datagram "
                   "direction=\"Rx\" data=\"" +
                   FrameA.toHex() + "\"></datagram><datagram direc");
        file.close();
        window.captureCommands().OpenData(path);
        QVERIFY(WaitForCaptureWork(window.captureCommands()));
        QCOMPARE(window.capture().datagrams().size(), 1u);
        QCOMPARE(window.statusPanels()->panelText(TStatusBar::MessagePanel),
                 u"Konec souboru byl poškozen: posledních 15 bajtů bylo vynecháno."_s);
    }

    // The limit lives in an element of its own and is used by the next
    // recording; the root's attributes keep their form.
    void theSizeLimitIsRemembered()
    {
        {
            TfMainTarvelTerm window;
            window.show();
            QCOMPARE(window.recordCommands().sizeLimitMegabytes(), 0);
            window.recordCommands().setSizeLimitMegabytes(5);
            window.close();
        }
        QFile config(u"config.xml"_s);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("<recording sizeLimitMB=\"5\""));
        TfMainTarvelTerm window;
        window.show();
        QCOMPARE(window.recordCommands().sizeLimitMegabytes(), 5);
    }
};

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
