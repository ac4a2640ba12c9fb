/*
 * Drives the real main window through its send line, receive-buffer box, clear-and-undo note and
 * link status texts, and checks the log rows, status-bar signals and collected messages that
 * result. Each test builds its own window. The state the tests share is the temporary working
 * directory, set once in initTestCase, where config.xml and saved files land, and m_messages,
 * which the message presenter fills instead of showing a box, so tests clear it just before the
 * step whose messages they count. Links are real: a QTcpServer on the loopback address, a
 * pseudo-terminal pair for serial, and Receive or ReceiveDatagram feeding bytes straight into the
 * session. When a link failure opens a modal dialog, a polling timer closes it so that
 * OpenConnection can return.
 */
#include "capturework.h"
#include "core/memorybudget.h"
#include "session/sessionlinks.h"
#include "ui/common/messagebox.h"
#include "ui/main/capturecommands.h"
#include "ui/main/mainwindow.h"
#include "ui/main/rxbufferbox.h"
#include "ui/main/terminallogview.h"

#include "link/ptypair.h"
#include "logrows.h"
#include "tcplink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Used whole as one complete frame, both for the receive box and for the serial peer, and split
// after byte 3 to show partial reception; the log rows print these same hex digits for it.
const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

} // namespace

// The send line, the receive-buffer box and injection, on the real window
// with real links: a TCP peer on 127.0.0.1 and the local injection socket.
class TestTraffic : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Texts the message presenter would have shown. It is not reset between tests, so each test
    // clears it right before the step whose messages it counts.
    QStringList m_messages;

    // Drives the send line as a user would: the text goes into Edit1, the CR box is set, then
    // bSend is clicked, so the window's own send path runs.
    void sendLine(TfMainTarvelTerm &window, const QString &text, bool cr)
    {
        window.findChild<QLineEdit *>("Edit1")->setText(text);
        window.findChild<QCheckBox *>("cbCR")->setChecked(cr);
        window.findChild<QPushButton *>("bSend")->click();
    }

private slots:
    void initTestCase()
    {
        // QTemporaryDir has already created the directory, so it can become current at once;
        // config.xml and saved files then go there and vanish with it.
        QDir::setCurrent(m_dir.path());
        // Replaces the modal message box with a lambda that records the text, so no test blocks on
        // a box and messages can be counted.
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }

    void sendLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cr");
        QTest::addColumn<QStringList>("rows");
        // An empty line with CR still sends the CR alone, logged as Tx 0D. This is the only row
        // where nothing is received first; see the condition in sendLine.
        QTest::newRow("empty with CR") << QString() << true << QStringList{"Tx 0D invalid"};
        // With neither text nor CR nothing goes out, yet the pending OK bytes are still moved into
        // the log as their own Rx row.
        QTest::newRow("empty without CR flushes Rx only")
            << QString() << false << QStringList{"Rx 4F4B invalid"};
        QTest::newRow("AT") << "AT" << true << QStringList{"Rx 4F4B invalid", "Tx 41540D invalid"};
        QTest::newRow("{13") << "{13" << true
                             << QStringList{"Rx 4F4B invalid", "Tx 7B31330D invalid"};
        // The notation's decimal and $-hex items inside braces build every byte but the last, and
        // the CR box adds the final 0D, so the Tx row equals Frame and is marked valid.
        QTest::newRow("frame") << "*a{0,8,1,2,$23,$14,$81,7,$AA}" << true
                               << QStringList{"Rx 4F4B invalid",
                                              "Tx 2A610008010223148107AA0D valid"};
    }
    void sendLine()
    {
        QFETCH(QString, text);
        QFETCH(bool, cr);
        QFETCH(QStringList, rows);
        TfMainTarvelTerm window;
        // Every row except empty-with-CR first gets OK pending, so the expected rows show it
        // logged as an Rx row ahead of what is sent.
        if (!text.isEmpty() || !cr)
            Receive(window.session(), "OK");
        sendLine(window, text, cr);
        QCOMPARE(logRows(window), rows);
        // Sending leaves the text in the send line.
        QVERIFY(window.findChild<QLineEdit *>("Edit1")->text() == text);
    }

    // An item the notation cannot read goes out as its rules make it, but
    // the user sees it: named on the send line while typing, and in the
    // status bar once sent.
    void notationFaultsAreShown()
    {
        TfMainTarvelTerm window;
        // The spy keeps every statusMessage emission; the last one carries the text the status bar
        // shows.
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        auto *edit = window.findChild<QLineEdit *>("Edit1");
        edit->setText("X{hello}Y");
        // The tooltip is set while the text is typed, before any send, and quotes the unreadable
        // item.
        QCOMPARE(edit->toolTip(), QString("`{hello}`: není číslo, odesláno jako 00"));
        sendLine(window, "AT{WORD(70000}", true);
        // The unreadable item becomes one 00 byte between AT and the CR, and the line is still
        // sent.
        QCOMPARE(logRows(window), QStringList{"Tx 4154000D invalid"});
        QVERIFY(!status.isEmpty());
        QCOMPARE(status.last().at(0).toString(),
                 QString("`{WORD(70000}`: není číslo, odesláno jako 00"));
        // A readable line clears the tooltip again, so no fault text lingers from earlier input.
        edit->setText("AT{13}");
        QVERIFY(edit->toolTip().isEmpty());
    }

    void enterSendsLikeTheButton()
    {
        TfMainTarvelTerm window;
        window.show();
        auto *edit = window.findChild<QLineEdit *>("Edit1");
        edit->setText("AT");
        // Return in the line edit must produce the same single Tx row as a click on bSend.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(logRows(window), QStringList{"Tx 41540D invalid"});
    }

    void receiveBufferShowsPendingBytesAndMoveUp()
    {
        TfMainTarvelTerm window;
        // The first three bytes of Frame do not complete a frame, so they stay pending, and the
        // box lists them in hex, each followed by a blank.
        Receive(window.session(), Frame.first(3));
        QCOMPARE(window.rxBufferBox()->text(), QString("2A 61 00 "));
        // The remaining bytes complete the frame: the box empties and one valid Rx row holds all
        // twelve bytes.
        Receive(window.session(), Frame.sliced(3));
        QCOMPARE(window.rxBufferBox()->text(), QString());
        QCOMPARE(logRows(window), QStringList{"Rx 2A610008010223148107AA0D valid"});

        // Two receptions add up to one pending run, shown as 61 62 63.
        Receive(window.session(), "ab");
        Receive(window.session(), "c");
        QCOMPARE(window.rxBufferBox()->text(), QString("61 62 63 "));
        // This send leaves the pending bytes where they are. Only bMoveUp hands them to the log,
        // as one invalid Rx row.
        window.session().SendData("xyz", false);
        QCOMPARE(window.rxBufferBox()->text(), QString("61 62 63 "));
        window.findChild<QPushButton *>("bMoveUp")->click();
        QCOMPARE(window.rxBufferBox()->text(), QString());
        QCOMPARE(logRows(window).constLast(), QString("Rx 616263 invalid"));

        // Under the box, what the bytes wait for, and how to move them on.
        auto *waiting = window.findChild<QLabel *>("lRxWaiting");
        // The label is hidden while nothing waits.
        QVERIFY(waiting->isHidden());
        Receive(window.session(), "hello world");
        // QTRY is used because the label follows the bytes with a delay. The number in the
        // expected text uses a no-break space, U+00A0, as its group separator.
        QTRY_COMPARE(waiting->text(),
                     QString("čeká na rámec 27\u00A0760 B — Move Up jej přesune do záznamu"));
        QVERIFY(!waiting->isHidden());
        // A CR followed by Move Up leaves nothing pending, and the label hides again.
        Receive(window.session(), "\r");
        window.findChild<QPushButton *>("bMoveUp")->click();
        QTRY_VERIFY(waiting->isHidden());

        // After a clear the box starts afresh, also for bytes of the same count.
        Receive(window.session(), "de");
        // bClear drops the pending de together with the log, so only the new bytes are shown
        // afterwards.
        window.findChild<QPushButton *>("bClear")->click();
        Receive(window.session(), "fgh");
        QCOMPARE(window.rxBufferBox()->text(), QString("66 67 68 "));
    }

    // Clear can be taken back for a while: the rows come back before those
    // that came since, in the log and in what is saved; once the note is
    // gone, they are let go.
    void clearIsUndone()
    {
        TfMainTarvelTerm window;
        // Each call yields its own log row and its own capture datagram, as the checks after undo
        // show.
        ReceiveDatagram(window.session(), "OLD1");
        ReceiveDatagram(window.session(), "OLD2");
        window.findChild<QPushButton *>("bClear")->click();
        QVERIFY(logRows(window).isEmpty());
        auto *note = window.findChild<QLabel *>("lClearUndoNote");
        QVERIFY(note->isVisibleTo(&window));
        QVERIFY(note->text().startsWith("Vymazáno — "));
        // NEW arrives after the clear, so undo must put the restored rows ahead of it.
        ReceiveDatagram(window.session(), "NEW");

        // Emitting linkActivated with undo acts as a click on the note's link.
        emit note->linkActivated("undo");
        const QStringList all{"Rx 4F4C4431 invalid", "Rx 4F4C4432 invalid", "Rx 4E4557 invalid"};
        QCOMPARE(logRows(window), all);
        // CaptureRows formats the capture's datagrams the same way as the log rows, so the data
        // that would be saved matches the log.
        QCOMPARE(CaptureRows(window.capture().datagrams()), all);
        QVERIFY(!note->isVisibleTo(&window));

        window.findChild<QPushButton *>("bClear")->click();
        // invokeMethod by name returns false if the note has no invokable expired. Calling it ends
        // the undo period at once instead of waiting for it.
        QVERIFY(QMetaObject::invokeMethod(note, "expired"));
        emit note->linkActivated("undo");
        // After expiry undo restores nothing: the log and the capture both stay empty.
        QVERIFY(logRows(window).isEmpty());
        QVERIFY(window.capture().datagrams().isEmpty());
    }

    // The box redraws at a bounded rate, so its scroll range follows the
    // bytes a little later; it still ends at the newest line, also after a
    // burst of hand-overs.
    void receiveBufferFollowsTheEnd()
    {
        TfMainTarvelTerm window;
        window.show();
        // The scroll range exists only once the box is laid out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = window.rxBufferBox()->verticalScrollBar();
        // A line without its CR: every byte stays pending.
        for (int i = 0; i < 200; ++i)
            Receive(window.session(), QByteArray(25, 'A'));
        // 200 receptions of 25 bytes give 5000 pending bytes. None of them ends a line, so none
        // leave the box.
        QCOMPARE(window.rxBufferBox()->bytes().size(), 5000);
        // QTRY waits out the bounded redraw, which is when the scroll range grows.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        const int firstMaximum = bar->maximum();
        Receive(window.session(), QByteArray(5000, 'B'));
        // 5000 more bytes must both enlarge the range and keep the bar at its end.
        QTRY_VERIFY(bar->maximum() > firstMaximum && bar->value() == bar->maximum());
    }

    // The session's link events as the status bar shows them; the traffic
    // itself is the session's and tested there.
    void tcpLinkStatusTexts()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TfMainTarvelTerm window;
        // The texts of a link that is not brought back.
        window.session().setAutoReconnect(false);
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        pugi::xml_node node;
        // Connects the window to the server and returns the accepted peer, filling node with the
        // connection entry. A null peer means the link never came up.
        QTcpSocket *peer = OpenTcpLink(window, server, &node, "TCP");
        QVERIFY(peer);
        // The status text names the peer address and the server's port.
        QCOMPARE(status.last().first().toString(),
                 QString("TCP: 127.0.0.1:%1").arg(server.serverPort()));
        QCOMPARE(std::string(node.attribute("status").value()), std::string("ok"));
        // Opening the link writes config.xml into the working directory.
        QVERIFY(QFile::exists("config.xml"));

        sendLine(window, "AT", true);
        // AT plus the CR from the box makes 3 bytes.
        QTRY_COMPARE(peer->bytesAvailable(), 3);
        QCOMPARE(peer->readAll(), QByteArray("AT\r"));

        peer->close();
        // The peer closing ends the link. With auto-reconnect off, the status stays on the no-port
        // text.
        QTRY_COMPARE(status.last().first().toString(), QString("No active port!"));
        QVERIFY(!window.session().isLinkOpen());
        // A link that opened and later closed keeps status ok in its entry.
        QCOMPARE(std::string(node.attribute("status").value()), std::string("ok"));
    }

    // Memory past the budget stops the link's bytes: the status bar and a
    // message say so, and the capture can still be saved.
    void usedUpMemoryIsTold()
    {
        // A budget the program passes as soon as it looks.
        qputenv(MemoryBudget::EnvironmentVariable, "1");
        // The budget takes effect for this window, so the variable is removed right after it is
        // built, keeping it away from windows built later in the run.
        TfMainTarvelTerm window;
        qunsetenv(MemoryBudget::EnvironmentVariable);
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket *peer = OpenTcpLink(window, server);
        QVERIFY(peer);
        // Drops any message from opening the link, so only the memory message is compared.
        m_messages.clear();
        // 13 bytes repeated 200000 times make 2,600,000 bytes.
        peer->write(QByteArray("LINE OF TEXT\r").repeated(200000));
        const QString told = "Paměť je vyčerpána (rozpočet 1 MB): další bajty se nepřijímají. "
                             "Uložte data a pak vymažte záznam, aby příjem pokračoval.";
        // Exactly one message, however many chunks arrive after the budget is passed.
        QTRY_COMPARE(m_messages, QStringList{told});
        QVERIFY(window.session().isMemoryExhausted());
        QVERIFY(status.contains(QVariantList{told}));
        // Saving must still work after reception has stopped. SaveData runs as capture work, so
        // the test waits for that work before it looks at the file.
        window.captureCommands().SaveData(m_dir.filePath("kept.xml"));
        QVERIFY(WaitForCaptureWork(window.captureCommands()));
        QVERIFY(QFileInfo(m_dir.filePath("kept.xml")).size() > 0);
    }

    void refusedTcpLinkRecordsTheError()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Listening and then closing yields a port that nothing listens on, so the connection is
        // refused.
        const quint16 closedPort = server.serverPort();
        server.close();
        TfMainTarvelTerm window;
        window.session().setAutoReconnect(false);
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        pugi::xml_node node = window.config().root().append_child("connection");
        node.append_attribute("type") = "tcp";
        node.append_attribute("ip") = "127.0.0.1";
        node.append_attribute("port") = closedPort;
        m_messages.clear();
        // OpenConnection reads type, ip and port from the node and writes the status attribute
        // back into it.
        window.session().OpenConnection(node);
        QTRY_COMPARE(status.last().first().toString(),
                     QString("TCP Windows Socket Error 10061 (Connection refused)"));
        QCOMPARE(std::string(node.attribute("status").value()), std::string("error"));
        // A refused TCP link is reported in the status bar and in the node only, with no message
        // box.
        QVERIFY(m_messages.isEmpty());
    }

    // A serial port on a pseudo-terminal pair: the program's end is COM5.
    void serialLinkOpensCarriesAndVanishes()
    {
        PtyPair pair;
        // waitReady confirms that both ends exist before the window tries to open its end.
        QVERIFY(pair.waitReady());

        TfMainTarvelTerm window;
        window.session().setAutoReconnect(false);
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        pugi::xml_node node = window.config().root().append_child("connection");
        node.append_attribute("type") = "serial";
        node.append_attribute("port") = "5";
        node.append_attribute("baudrate") = "19200";
        // The three status texts are compared right after OpenConnection, without waiting, so they
        // are all emitted during the call.
        window.session().OpenConnection(node);
        QStringList texts;
        for (const QList<QVariant> &arguments : status)
            texts << arguments.first().toString();
        QCOMPARE(texts,
                 QStringList({"No active port!", "opening comport COM5",
                              QString::fromUtf8("COM5: 19200,N,8,1 — ") + pair.portDevice()}));
        QCOMPARE(std::string(node.attribute("status").value()), std::string("ok"));

        // The peer opens the pair's other end, to read what the window sends and to send it Frame.
        QSerialPort peer(pair.peerLink());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        sendLine(window, "AT", true);
        QByteArray received;
        // Reads are added up, since the three bytes may arrive over several reads.
        QTRY_VERIFY((received += peer.readAll()).size() >= 3);
        QCOMPARE(received, QByteArray("AT\r"));
        peer.write(Frame);
        QTRY_COMPARE(logRows(window).constLast(), QString("Rx 2A610008010223148107AA0D valid"));

        // The device vanishes: the link ends and nothing hangs.
        pair.stop();
        // The session notices the loss without any write from the test.
        QTRY_VERIFY(!window.session().isLinkOpen());
        QCOMPARE(status.last().first().toString(), QString("No active port!"));
    }

    void failedSerialOpeningAsksForSettings()
    {
        // Points at a path under the temporary directory that is never created; with it, opening
        // port 150 fails.
        qputenv("TARVEL_COM_DIR", m_dir.filePath("no-ports").toUtf8());
        TfMainTarvelTerm window;
        pugi::xml_node node = window.config().root().append_child("connection");
        node.append_attribute("type") = "serial";
        node.append_attribute("port") = "150";
        m_messages.clear();
        bool dialogShown = false;
        QTimer closer;
        // The dialog runs its own event loop inside OpenConnection. This timer fires in that loop,
        // notes the dialog and rejects it, so the call can return.
        connect(&closer, &QTimer::timeout, &closer, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                dialogShown = true;
                static_cast<QDialog *>(modal)->reject();
            }
        });
        closer.start(50);
        window.session().OpenConnection(node);
        // The rejected dialog leaves the node marked error, and exactly one message was shown.
        QVERIFY(dialogShown);
        QCOMPARE(std::string(node.attribute("status").value()), std::string("error"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(
            m_messages.first().startsWith(QString::fromUtf8("Nepodařilo se otevřít seriový port")));
    }

    // Nodes full of garbage end in a reported failure and the dialog, never
    // in a crash or an escaped error.
    void garbageNodesAreReported_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("serial") << "serial";
        QTest::newRow("tcp") << "TCP";
        // A type that matches no kind of link.
        QTest::newRow("unknown") << "\x01";
    }
    void garbageNodesAreReported()
    {
        QFETCH(QString, type);
        TfMainTarvelTerm window;
        // The element name is in upper case here, unlike in the other tests.
        pugi::xml_node node = window.config().root().append_child("CONNECTION");
        node.append_attribute("type") = type.toUtf8().constData();
        for (const char *name : {"port", "ip", "baudrate", "databits", "parity", "stopbits",
                                 "flowcontrol", "time", "status"})
            node.append_attribute(name) = "\xC3\x28 garbage \x7F";
        m_messages.clear();
        int dialogs = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &closer, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++dialogs;
                static_cast<QDialog *>(modal)->reject();
            }
        });
        closer.start(50);
        window.session().OpenConnection(node);
        QVERIFY(!window.session().isLinkOpen());
        // An unknown type opens no dialog. The link stays closed and the test ends there.
        if (type == "\x01") {
            QCOMPARE(dialogs, 0);
            return;
        }
        // The serial and TCP types each raise the settings dialog exactly once and mark the node
        // error.
        QCOMPARE(dialogs, 1);
        QCOMPARE(std::string(node.attribute("status").value()), std::string("error"));
        QVERIFY(!m_messages.isEmpty());
    }

    void reopensTheNewestGoodConnectionAtStart()
    {
        // Both servers are live, so a wrong choice would show up as a connection to older.
        QTcpServer older, newer;
        QVERIFY(older.listen(QHostAddress::LocalHost));
        QVERIFY(newer.listen(QHostAddress::LocalHost));
        QFile config("config.xml");
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The third entry has the largest time but status error. The entry expected to reopen is
        // the ok one with the next largest time, which is on newer's port.
        config.write(QStringLiteral(R"(<tarvel_terminal>
            <connection type="TCP" ip="127.0.0.1" port="%1" status="ok" time="46000,5"/>
            <connection type="TCP" ip="127.0.0.1" port="%2" status="ok" time="46001,5"/>
            <connection type="TCP" ip="127.0.0.1" port="%1" status="error" time="46002,5"/>
            </tarvel_terminal>)")
                         .arg(older.serverPort())
                         .arg(newer.serverPort())
                         .toUtf8());
        config.close();
        TfMainTarvelTerm window;
        window.show();
        // QTRY waits until newer has a connection queued.
        QTRY_VERIFY(newer.hasPendingConnections());
        QVERIFY(!older.hasPendingConnections());
        QTRY_VERIFY(window.session().isLinkOpen());
        window.close();
        // Removing config.xml keeps these entries away from windows built later in the same
        // directory.
        QFile::remove("config.xml");
    }
};

// QTEST_MAIN builds the application object and runs the private slots in order, with each _data
// slot feeding its test's rows.
QTEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
