/*
 * Tests the main window's capture-file commands: saving the whole capture or only the shown rows,
 * opening XML or pcapng files, the progress window and wait cursor while opening, Cancel, failed
 * opening and saving, and live TCP traffic that arrives during an opening. initTestCase swaps the
 * message presenter and the file dialog for lambdas that record each text and request and answer
 * from a queue of choices, and init empties those lists before every test. Each test builds its
 * own TfMainTarvelTerm, feeds it frames through Receive or SendData, triggers an action, waits for
 * the work, and then compares log rows, capture rows and files. All files live in one temporary
 * folder that is also the working folder.
 */
#include "session/sessionlinks.h"
#include "ui/common/messagebox.h"
#include "ui/main/capturecommands.h"
#include "ui/main/mainwindow.h"
#include "ui/main/progresssimple.h"
#include "ui/main/statusbar.h"
#include "ui/main/terminallogview.h"

#include "capturework.h"
#include "logrows.h"
#include "tcplink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Two 12-byte frames that differ in two bytes; the tests expect each of them to appear as a
// "valid" row.
const QByteArray FrameA = QByteArray::fromHex("2A610008010223148107AA0D");
const QByteArray FrameB = QByteArray::fromHex("2A610008010223158107A90D");

// Formats the capture's datagrams, not the log view's rows, in the same "Rx HEX valid" shape that
// logRows uses, so a capture can be compared directly with a log. For example, receiving FrameA
// gives one entry: "Rx " followed by FrameA's upper-case hex, then "valid".
QStringList captureRows(TfMainTarvelTerm &window)
{
    QStringList rows;
    const DatagramRange &capture = window.capture().datagrams();
    for (quint64 i = 0; i < capture.size(); ++i) {
        const Datagram d = capture.at(i);
        rows << QStringLiteral("%1 %2 %3")
                    .arg(DirectionName(d.direction),
                         QString::fromLatin1(d.data.toByteArray().toHex().toUpper()),
                         d.valid ? QStringLiteral("valid") : QStringLiteral("invalid"));
    }
    return rows;
}

// A file that cannot be opened reads as empty, so startsWith checks fail on it instead of aborting
// the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// If the open fails, QVERIFY returns only from this helper. The caller goes on running, but the
// test is already marked as failed.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QList<TfProgressSimple *> progressWindows()
{
    // Closed windows are deleted later; let that happen first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An empty result means that every progress window has been both closed and deleted.
    QList<TfProgressSimple *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<TfProgressSimple *>(widget))
            found << progress;
    return found;
}

// Polls the condition for up to 5 s without running the event loop.
template <typename Condition>
bool waitWithoutEvents(Condition condition)
{
    // Polls in 2 ms sleeps, about 2500 times, then makes one last check. Sleeping the thread keeps
    // queued signals from being delivered while it waits.
    for (int waited = 0; waited < 5000; waited += 2) {
        if (condition())
            return true;
        QThread::msleep(2);
    }
    return condition();
}

void trigger(TfMainTarvelTerm &window, const char *actionName)
{
    // The action must exist under this object name, because the result of findChild is used
    // without a check.
    window.findChild<QAction *>(QString::fromLatin1(actionName))->trigger();
}

} // namespace

// The capture-file commands on the real main window: the file dialogs answer
// from a list of names, message boxes are recorded.
class TestCaptureCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each text passed to the message presenter, in the order shown.
    QStringList m_messages;
    // The dialog takes answers from the front of this queue. An empty queue gives a default
    // CaptureFileChoice, which the commands treat as a cancelled dialog.
    QList<CaptureFileChoice> m_answers;
    // Every request the file dialog received, in order, so tests can check its kind, suggested
    // name and filter.
    QList<CaptureFileDialogRequest> m_requests;

    // Resolves a file name inside the temporary folder.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Saves or opens through the action, answering the dialog with a name,
    // and waits for the work to end.
    void run(TfMainTarvelTerm &window, const char *actionName, const CaptureFileChoice &answer)
    {
        // The answer is queued before the trigger so that the dialog finds it when it is asked.
        m_answers << answer;
        trigger(window, actionName);
        QVERIFY(WaitForCaptureWork(window.captureCommands()));
    }

private slots:
    void initTestCase()
    {
        // Makes relative names such as config.xml resolve inside the temporary folder.
        QDir::setCurrent(m_dir.path());
        // Records the text instead of showing a box, so no test blocks on a modal message.
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
        // The lambdas capture this. The test object lives longer than every window the tests
        // create.
        SetCaptureFileDialog([this](QWidget *, const CaptureFileDialogRequest &request) {
            m_requests << request;
            return m_answers.isEmpty() ? CaptureFileChoice() : m_answers.takeFirst();
        });
    }

    void init()
    {
        m_messages.clear();
        m_answers.clear();
        m_requests.clear();
    }

    void menuItemsSitBetweenTheLinkCommandsAndClose()
    {
        TfMainTarvelTerm window;
        const auto *mimFile = window.findChild<QMenu *>("mimFile");
        QStringList names;
        for (const QAction *item : mimFile->actions())
            names << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
        // The separators show up as "-", so this comparison also fixes where the capture items sit
        // between the two separators.
        QCOMPARE(names, (QStringList{"mimOpen", "mimNewConnection", "mimDisconnect", "aReconnect",
                                     "-", "mimSaveData", "mimSaveShown", "mimLoadData", "mimRecord",
                                     "mimStopRecording", "mimRecordSizeLimit", "-", "mimClose"}));
        const auto item = [&](const char *name) {
            return mimFile->findChild<QAction *>(QString::fromLatin1(name));
        };
        QCOMPARE(item("mimSaveData")->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(item("mimLoadData")->shortcut(), QKeySequence("Ctrl+L"));

        // The items run their commands; a cancelled dialog changes nothing.
        Receive(window.session(), FrameA);
        // No answers are queued, so both dialogs behave as cancelled. The capture keeps FrameA and
        // no file appears in the folder.
        item("mimSaveData")->trigger();
        item("mimLoadData")->trigger();
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests[0].kind, CaptureFileDialogRequest::Kind::Save);
        // A save suggests data.xml, and both kinds of dialog offer XML before pcapng.
        QCOMPARE(m_requests[0].fileName, QStringLiteral("data.xml"));
        QCOMPARE(m_requests[0].filter, QStringLiteral("XML data (*.xml);;pcapng (*.pcapng)"));
        QCOMPARE(m_requests[1].kind, CaptureFileDialogRequest::Kind::Open);
        QCOMPARE(m_requests[1].filter, QStringLiteral("XML data (*.xml);;pcapng (*.pcapng)"));
        QCOMPARE(captureRows(window), QStringList{"Rx " + FrameA.toHex().toUpper() + " valid"});
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(m_messages.isEmpty());

        // The shortcuts reach the commands from the window.
        window.show();
        // Key clicks only reach the window's shortcuts once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        // The two shortcuts add one Save request and one Open request to the two made earlier.
        QCOMPARE(m_requests.size(), 4);
        QCOMPARE(m_requests[2].kind, CaptureFileDialogRequest::Kind::Save);
        QCOMPARE(m_requests[3].kind, CaptureFileDialogRequest::Kind::Open);
    }

    // Two Rx frames and a Tx line come back alike; the log keeps its rows
    // and the loaded ones follow; the capture then holds only those.
    void openingKeepsTheLogAndReplacesTheCapture()
    {
        TfMainTarvelTerm window;
        // Both frames come in one Receive but give two Rx rows. With the Tx line that follows, the
        // log holds three rows.
        Receive(window.session(), FrameA + FrameB);
        window.session().SendData("HELLO\r", false);
        const QStringList saved = logRows(window);
        QCOMPARE(saved.size(), 3);
        run(window, "aSaveData", path("first.xml"));

        // Traffic added after the save, so the log before opening differs from the saved file.
        Receive(window.session(), "+025.3C\r");
        window.session().SendData("AB", false);
        const QStringList before = logRows(window);
        run(window, "aOpenData", path("first.xml"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // The loaded rows are appended after the rows the log already had. They do not replace
        // them.
        QCOMPARE(logRows(window), before + saved);
        QCOMPARE(captureRows(window), saved);
        // Nothing is left pending on Tx after the opening, not even the "AB" sent just before it.
        QVERIFY(window.session().pending(Direction::Tx).isEmpty());

        run(window, "aSaveData", path("second.xml"));
        // Saving a capture that was just opened gives the same bytes as the file it came from.
        QCOMPARE(readFile(path("second.xml")), readFile(path("first.xml")));
        QVERIFY(progressWindows().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Under a filter "Uložit data" still saves the whole capture and
    // "Uložit zobrazené…" only the rows shown, opened again as they were.
    void savingShownRowsTakesTheFilteredOnes()
    {
        TfMainTarvelTerm window;
        Receive(window.session(), FrameA + FrameB);
        window.session().SendData("HELLO\r", false);
        const QStringList all = logRows(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Ctrl+F shows the filter panel. Unchecking Rx then leaves only the Tx HELLO row shown.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        auto *rx = window.findChild<QCheckBox *>("cbFilterRx");
        QVERIFY(rx && rx->isVisible());
        rx->setChecked(false);
        QCOMPARE(window.logView()->shownRowCount(), 1u);

        run(window, "aSaveData", path("all.xml"));
        run(window, "aSaveShown", path("shown.xml"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Saving the shown rows still suggests data.xml as the file name.
        QCOMPARE(m_requests.last().fileName, QStringLiteral("data.xml"));

        window.bClearClick();
        run(window, "aOpenData", path("shown.xml"));
        // all[2] is the Tx HELLO row, the only one that was shown when shown.xml was saved.
        QCOMPARE(captureRows(window), QStringList{all[2]});
        window.bClearClick();
        rx->setChecked(true);
        run(window, "aOpenData", path("all.xml"));
        QCOMPARE(captureRows(window), all);

        // A file that cannot be written is reported.
        run(window, "aSaveShown", m_dir.filePath(QStringLiteral("missing/shown.xml")));
        QCOMPARE(m_messages.size(), 1);
    }

    // pcapng is written when its filter is chosen or the name ends in
    // .pcapng, and opens as XML does; the XML filter stays first.
    void pcapngIsChosenByFilterOrName()
    {
        TfMainTarvelTerm window;
        Receive(window.session(), FrameA + FrameB);
        window.session().SendData("HELLO\r", false);
        const QStringList all = logRows(window);

        // The name "wire" has no extension. With the pcapng filter chosen, the file is written as
        // wire.pcapng.
        run(window, "aSaveData", CaptureFileChoice(path("wire"), PcapngFileFilter()));
        run(window, "aSaveShown", path("shown.pcapng"));
        // The pcapng filter is chosen but the name ends in .xml, and the file comes out as XML.
        run(window, "aSaveData", CaptureFileChoice(path("named.xml"), PcapngFileFilter()));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        for (const char *name : {"wire.pcapng", "shown.pcapng"})
            QVERIFY2(readFile(path(name)).startsWith("\x0A\x0D\x0D\x0A"), name);
        QVERIFY(readFile(path("named.xml")).startsWith("<?xml"));

        window.bClearClick();
        run(window, "aOpenData", path("wire.pcapng"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(captureRows(window), all);

        // What the program does not read is skipped, and the status bar says so.
        QFile skipped(path("skipped.pcapng"));
        QVERIFY(skipped.open(QIODevice::WriteOnly));
        // Appends one extra 12-byte block that the reader does not handle. The status bar reports
        // it by its type, and the frames before it still load.
        skipped.write(readFile(path("wire.pcapng")) +
                      QByteArray::fromHex("050000000c0000000c000000"));
        skipped.close();
        run(window, "aOpenData", path("skipped.pcapng"));
        QCOMPARE(window.statusPanels()->panelText(TStatusBar::MessagePanel),
                 QStringLiteral("Skipped 1 block(s) of type 0x00000005."));
    }

    // While the file opens, the hourglass shows and the modal progress
    // window names the file, offers Cancel, and runs over the file read
    // twice (checked, then loaded).
    void progressWindowAndCursorWhileOpening()
    {
        // Four datagram elements and a comment, of which the log gains only two rows (see the
        // count checked below).
        writeFile(path("gauge.xml"),
                  "<data><datagram direction=\"Rx\" data=\"" + FrameA.toHex() +
                      "\"/><!-- note --><datagram direction=\"rx\" data=\"" + FrameA.toHex() +
                      "\"/><datagram direction=\"Tx\" data=\"\"/><datagram direction=\"Rx\" "
                      "data=\"" +
                      FrameB.toHex() + "\"/></data>");
        TfMainTarvelTerm window;

        // A snapshot taken while the opening runs, because the window and the cursor are gone once
        // the work ends.
        struct Seen
        {
            bool visible = false;
            QString title;
            QSize size;
            QPoint centre;
            bool frameless = false;
            bool modal = false;
            bool cancellable = false;
            QString gaugeText;
            int value = -1;
            int maximum = -1;
            bool waitCursor = false;
        };
        m_answers << path("gauge.xml");
        trigger(window, "aOpenData");
        // The work is still running right after the trigger, so the opening does not finish inside
        // the action.
        QVERIFY(window.captureCommands().isBusy());
        // Shown at once, before the work has reported anything.
        const QList<TfProgressSimple *> windows = progressWindows();
        QCOMPARE(windows.size(), 1);
        TfProgressSimple *progress = windows.front();
        const auto *gauge = progress->findChild<QProgressBar *>("Gauge1");
        const auto *cancel = progress->findChild<QPushButton *>("bCancel");
        // Everything is read before waiting, while the progress window and the cursor are still
        // present.
        const Seen first{progress->isVisible(),
                         progress->windowTitle(),
                         progress->size(),
                         progress->geometry().center(),
                         progress->windowFlags().testFlag(Qt::FramelessWindowHint),
                         progress->windowModality() == Qt::ApplicationModal,
                         cancel->isVisible(),
                         gauge->text(),
                         gauge->value(),
                         progress->maximum(),
                         QApplication::overrideCursor() &&
                             QApplication::overrideCursor()->shape() == Qt::WaitCursor};
        QVERIFY(WaitForCaptureWork(window.captureCommands()));

        QVERIFY(m_messages.isEmpty());
        QVERIFY(first.visible);
        QCOMPARE(first.title, QStringLiteral("Progress"));
        QCOMPARE(first.size, QSize(416, 50));
        // Centred on the screen to within 2 px of Manhattan distance.
        QVERIFY((first.centre - window.screen()->geometry().center()).manhattanLength() <= 2);
        QVERIFY(first.frameless);
        QVERIFY(first.modal);
        QVERIFY(first.cancellable);
        QVERIFY2(first.gaugeText.startsWith(QStringLiteral("gauge.xml")),
                 qPrintable(first.gaugeText));
        QVERIFY(first.waitCursor);
        // The gauge spans the file twice, once for checking and once for loading. For example, a
        // 400-byte file gives a maximum of 800.
        const int twiceTheFile = 2 * int(QFileInfo(path("gauge.xml")).size());
        QCOMPARE(first.maximum, twiceTheFile);
        QCOMPARE(first.value, 0);

        QCOMPARE(logRows(window).size(), 2);
        QVERIFY(progressWindows().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Cancel stops the opening: no message, the window and the hourglass
    // go, and the log follows the traffic again.
    void cancelStopsTheOpening()
    {
        // Large enough that the opening is still running when Cancel is clicked.
        constexpr int FileFrames = 200'000;
        QByteArray content = "<data>";
        for (int i = 0; i < FileFrames; ++i)
            content += "<datagram direction=\"Rx\" data=\"" + FrameA.toHex() + "\"/>";
        writeFile(path("long.xml"), content + "</data>");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Calls the command directly, so no file dialog or queued answer is involved.
        window.captureCommands().OpenData(path("long.xml"));
        const QList<TfProgressSimple *> windows = progressWindows();
        QCOMPARE(windows.size(), 1);
        auto *cancel = windows.front()->findChild<QPushButton *>("bCancel");
        QVERIFY(cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(WaitForCaptureWork(window.captureCommands()));

        QVERIFY(m_messages.isEmpty());
        // Fewer datagrams than the file holds, which shows the opening stopped partway.
        QVERIFY(window.capture().datagrams().size() < quint64(FileFrames));
        QVERIFY(progressWindows().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        const quint64 rows = window.logView()->rowCount();
        Receive(window.session(), FrameB);
        // QTRY because the log takes in new traffic through the event loop.
        QTRY_COMPARE(window.logView()->rowCount(), rows + 1);
    }

    // A file that cannot be read or parsed changes nothing; a pair that is
    // not hex stops the opening with what came before it loaded. Either way
    // one message is shown, the progress window and the hourglass go, and
    // the log follows new traffic again.
    void failedOpeningCleansUp_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("messagePart");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QStringList>("loaded");

        QTest::newRow("missing file")
            << QByteArray() << "No such file or directory" << false << QStringList();
        QTest::newRow("not well-formed")
            << QByteArray("<data><datagram direction=\"Rx\" data=\"41\"></data>")
            << "Start-end tags mismatch" << false << QStringList();
        // FrameB's hex loses its last digit and gains "X", so its last pair is "0X". FrameA before
        // it loads and the last FrameB is never reached.
        QTest::newRow("a pair that is not hex")
            << "<data><datagram direction=\"Rx\" data=\"" + FrameA.toHex() +
                   "\"/><datagram direction=\"Rx\" data=\"" + FrameB.toHex().chopped(1) +
                   "X\"/><datagram direction=\"Rx\" data=\"" + FrameB.toHex() + "\"/></data>"
            << "'$0X' is not a valid integer value" << true
            << QStringList{"Rx " + FrameA.toHex().toUpper() + " valid"};
    }
    void failedOpeningCleansUp()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, messagePart);
        QFETCH(bool, cleared);
        QFETCH(QStringList, loaded);

        const QString fileName = path("failing.xml");
        // Removed first so that the "missing file" row finds no file at that path.
        QFile::remove(fileName);
        if (!content.isEmpty())
            writeFile(fileName, content);

        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A hundred rows give the log a scroll range. "OK" has no line end and stays pending on
        // Rx.
        for (int i = 0; i < 100; ++i)
            Receive(window.session(), FrameB);
        Receive(window.session(), "OK");
        const QStringList logBefore = logRows(window);
        const QStringList captureBefore = captureRows(window);

        run(window, "aOpenData", fileName);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().contains(messagePart), qPrintable(m_messages.front()));
        QCOMPARE(logRows(window), logBefore + loaded);
        QCOMPARE(captureRows(window), cleared ? loaded : captureBefore);
        // A failure that leaves the capture alone also keeps the pending "OK". A failure after
        // clearing drops it.
        QCOMPARE(window.session().pending(Direction::Rx).toByteArray(),
                 cleared ? QByteArray() : QByteArray("OK"));
        QVERIFY(progressWindows().isEmpty());
        QVERIFY(!QApplication::overrideCursor());

        // The log's repainting was resumed: new rows reach the scroll range.
        QScrollBar *scroll = window.logView()->verticalScrollBar();
        // Waits for the first range, then adds rows and expects the range to grow.
        QTRY_VERIFY(scroll->maximum() > 0);
        const int range = scroll->maximum();
        for (int i = 0; i < 100; ++i)
            Receive(window.session(), FrameA);
        QTRY_VERIFY(scroll->maximum() > range);
    }

    void failedSavingIsShownAndChangesNothing()
    {
        TfMainTarvelTerm window;
        Receive(window.session(), FrameA);
        // The folder does not exist. The message names the path, and the capture is left
        // unchanged.
        run(window, "aSaveData", path("no/such/folder/data.xml"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().contains(path("no/such/folder/data.xml")),
                 qPrintable(m_messages.front()));
        QCOMPARE(captureRows(window), QStringList{"Rx " + FrameA.toHex().toUpper() + " valid"});
    }

    // A TCP peer's lines that reach the link while a capture opens follow
    // the file's datagrams in the capture: those come first and whole, then
    // every live line.
    void liveTrafficWaitsForTheOpening()
    {
        constexpr int FileFrames = 2000;
        QByteArray content = "<data>";
        for (int i = 0; i < FileFrames; ++i)
            content += "<datagram direction=\"Rx\" data=\"" + FrameA.toHex() + "\"/>";
        writeFile(path("frames.xml"), content + "</data>");

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The server's end of a loopback link, or null if either end failed to connect.
        QTcpSocket *peer = OpenTcpLink(window, server);
        QVERIFY(peer);

        // Read off the socket, their hand-over queued, before the opening.
        const QByteArray line = "LIVE LINE\r";
        constexpr int LiveLines = 100;
        // "LIVE LINE\r" is 10 bytes, so the peer writes 1000 bytes in total.
        peer->write(line.repeated(LiveLines));
        QVERIFY(peer->waitForBytesWritten(5000));
        // Waiting without the event loop, which would take them in at once.
        QVERIFY(waitWithoutEvents([&] {
            return window.session().tcpClient().bytesRead() == quint64(line.size()) * LiveLines;
        }));
        run(window, "aOpenData", path("frames.xml"));
        QVERIFY(m_messages.isEmpty());

        const QStringList fileRows(FileFrames, "Rx " + FrameA.toHex().toUpper() + " valid");
        const QStringList liveRows(LiveLines, "Rx " + line.toHex().toUpper() + " valid");
        // The live lines are handed over after the opening ends, so the full count is awaited
        // before the order is checked.
        QTRY_COMPARE(captureRows(window).size(), FileFrames + LiveLines);
        QCOMPARE(captureRows(window), fileRows + liveRows);
        // Removes any config.xml left in the working folder, so later tests start without it.
        QFile::remove("config.xml");
    }
};

// Creates the QApplication that the widgets need, then runs every private slot of the test class.
QTEST_MAIN(TestCaptureCommands)
#include "tst_capturecommands.moc"
