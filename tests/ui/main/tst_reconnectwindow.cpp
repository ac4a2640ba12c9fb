#include "link/ptypair.h"
#include "mainwindowfolder.h"
#include "session/sessionlinks.h"
#include "session/terminalsession.h"
#include "ui/common/messagebox.h"
#include "ui/main/mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QString lastText(const QSignalSpy &status)
{
    return status.isEmpty() ? QString() : status.last().first().toString();
}

} // namespace

// Lost links as the main window shows them: the status texts of a vanished
// serial device and of a TCP link waiting for its next attempt, the keys
// that stop the waiting, and the File menu's option.
class TestReconnectWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }

    void init()
    {
        m_messages.clear();
        enterEmptyFolder(m_dir);
    }

    void vanishedDeviceIsToldAndSoIsItsReturn()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());
        TfMainTarvelTerm window;
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        pugi::xml_node node = window.config().root().append_child("connection");
        node.append_attribute("type") = "serial";
        node.append_attribute("port") = "5";
        window.session().OpenConnection(node);

        pair.end();
        static const QRegularExpression vanished(
            QStringLiteral("^COM5: zařízení zmizelo \\d\\d:\\d\\d:\\d\\d, čeká se na ně$"));
        QTRY_VERIFY2(vanished.match(lastText(status)).hasMatch(), qPrintable(lastText(status)));

        pair.start();
        QVERIFY(pair.waitReady());
        QTRY_COMPARE(lastText(status), QStringLiteral("COM5: 9600,N,8,1 — ") + pair.portDevice());
        QVERIFY(m_messages.isEmpty());
    }

    // The reason the link was lost stays in view, with the time of the next
    // attempt; Alt+D, offered by the File menu, stops the waiting.
    void waitingTcpLinkTellsTheNextAttemptUntilStopped()
    {
        const quint16 closedPort = ClosedPort();
        QVERIFY(closedPort);
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // No attempt comes while the test looks.
        window.session().reconnector().setPauseUnit(60s);
        QSignalSpy status(&window, &TfMainTarvelTerm::statusMessage);
        QSignalSpy scheduled(&window.session(), &TTerminalSession::reconnectScheduled);
        window.session().OpenConnection(TcpNode(window.session(), closedPort));
        QTRY_COMPARE(scheduled.size(), 1);
        QCOMPARE(lastText(status),
                 QStringLiteral("TCP Windows Socket Error 10061 (Connection refused); další "
                                "pokus v ") +
                     scheduled.first().first().toDateTime().toString(QStringLiteral("HH:mm:ss")));

        auto *file = child<QMenu>(window, "mimFile");
        emit file->aboutToShow();
        QVERIFY(child<QAction>(window, "mimDisconnect")->isEnabled());
        QTest::keyClick(window.windowHandle(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!window.session().isReconnecting());
        QCOMPARE(lastText(status), QStringLiteral("No active port!"));
        emit file->aboutToShow();
        QVERIFY(!child<QAction>(window, "mimDisconnect")->isEnabled());
        QVERIFY(m_messages.isEmpty());
    }

    // "Automaticky obnovit spojení" shows the remembered setting, on when
    // nothing is remembered, and a click is remembered at once.
    void optionInTheFileMenu_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("checked");
        QTest::newRow("first start") << QByteArray() << true;
        QTest::newRow("remembered off")
            << QByteArray(R"(<tarvel_terminal><reconnect enabled="False"/></tarvel_terminal>)")
            << false;
    }
    void optionInTheFileMenu()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, checked);
        if (!config.isEmpty())
            writeConfig(config);
        TfMainTarvelTerm window;
        window.show();
        auto *file = child<QMenu>(window, "mimFile");
        auto *option = child<QAction>(window, "aReconnect");
        QVERIFY(file->actions().contains(option));
        QCOMPARE(option->text(), QStringLiteral("Automaticky obnovit spojení"));
        emit file->aboutToShow();
        QCOMPARE(option->isChecked(), checked);

        option->trigger();
        QCOMPARE(window.session().isAutoReconnect(), !checked);
        pugi::xml_document saved;
        QVERIFY(saved.load_file("config.xml"));
        QCOMPARE(QString(saved.document_element().child("reconnect").attribute("enabled").value()),
                 QString(checked ? "False" : "True"));
    }
};

QTEST_MAIN(TestReconnectWindow)
#include "tst_reconnectwindow.moc"
