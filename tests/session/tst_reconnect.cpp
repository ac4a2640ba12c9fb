#include "link/ptypair.h"
#include "link/serialdelivery.h"
#include "session/terminalsession.h"
#include "sessionlinks.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

// Ends the connection with a reset rather than an orderly close.
void resetConnection(QTcpSocket *peer)
{
    const linger hard{1, 0};
    ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    peer->abort();
}

// The server's end of the next connection the session makes, once both ends
// are connected; null when none comes.
QTcpSocket *acceptSession(QTcpServer &server, TTerminalSession &session)
{
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
        return nullptr;
    QTcpSocket *peer = server.nextPendingConnection();
    return QTest::qWaitFor([&] { return session.isLinkOpen(); }, 5000) ? peer : nullptr;
}

// The pauses the session announced before its attempts, one per attempt:
// a loss that reports both its end and its error announces one attempt twice.
class AnnouncedPauses
{
public:
    explicit AnnouncedPauses(TTerminalSession &session)
    {
        QObject::connect(&session, &TTerminalSession::reconnectScheduled, &m_context,
                         [this](const QDateTime &next) {
                             if (next != m_lastAttempt)
                                 m_pauses << QDateTime::currentDateTime().msecsTo(next);
                             m_lastAttempt = next;
                         });
    }
    [[nodiscard]] const QList<qint64> &pauses() const { return m_pauses; }
    void clear() { m_pauses.clear(); }

private:
    QObject m_context;
    QList<qint64> m_pauses;
    QDateTime m_lastAttempt;
};

} // namespace

// Lost links brought back by the session itself: a real pseudo-terminal pair
// whose socat ends and starts again on the same link name, and a real TCP
// server on 127.0.0.1 that closes, resets and comes back.
class TestReconnect : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QDir::setCurrent(m_dir.path()); }
    void cleanup() { QFile::remove("config.xml"); }

    // The device goes and comes back: the bytes it sent before are one
    // datagram, the port opens again with the same node and carries on.
    void vanishedSerialDeviceIsReopened()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());
        CapturedSession session;
        QSignalSpy opened(&session, &TTerminalSession::serialOpened);
        QSignalSpy vanished(&session, &TTerminalSession::serialVanished);
        qint64 received = 0;
        connect(&session, &TTerminalSession::received, this,
                [&received](qsizetype count) { received += count; });
        const pugi::xml_node node = SerialNode(session);
        session.OpenConnection(node);
        QCOMPARE(opened.size(), 1);
        {
            QSerialPort peer(pair.peerLink());
            QVERIFY(peer.open(QIODevice::ReadWrite));
            peer.write("HALF");
            QTRY_COMPARE(received, 4);
        }

        pair.end();
        QTRY_COMPARE(vanished.size(), 1);
        QCOMPARE(vanished.first().at(0).toInt(), 5);
        QVERIFY(qAbs(vanished.first().at(1).toDateTime().secsTo(QDateTime::currentDateTime())) <
                60);
        QVERIFY(!session.isLinkOpen());
        QVERIFY(session.isReconnecting());
        QCOMPARE(SessionRows(session), QStringList{"Rx 48414C46 invalid"});
        QFile::remove("config.xml");

        pair.start();
        QVERIFY(pair.waitReady());
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.last().at(0).toString(), QString("COM5: 19200,N,8,1"));
        QCOMPARE(opened.last().at(1).toString(), pair.portDevice());
        QVERIFY(!session.isReconnecting());
        QCOMPARE(NodeStatus(node), QString("ok"));
        QVERIFY(QFile::exists("config.xml"));

        QSerialPort peer(pair.peerLink());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        peer.write(Frame);
        QTRY_COMPARE(SessionRows(session),
                     (QStringList{"Rx 48414C46 invalid", "Rx 2A610008010223148107AA0D valid"}));
    }

    void vanishedSerialDeviceEndsTheLinkWithTheOptionOff()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());
        CapturedSession session;
        session.setAutoReconnect(false);
        QSignalSpy closed(&session, &TTerminalSession::linkClosed);
        QSignalSpy vanished(&session, &TTerminalSession::serialVanished);
        session.OpenConnection(SerialNode(session));
        const int closedBefore = closed.size();
        pair.end();
        QTRY_COMPARE(closed.size(), closedBefore + 1);
        QVERIFY(vanished.isEmpty());
        QVERIFY(!session.isReconnecting());
    }

    // The peer goes away in each of the ways a TCP link is lost. The session
    // tries again after pauses of 1, 2, 4, 8, 16 units, leaving `status` as
    // the loss set it and config.xml unwritten, until the peer is back; then
    // "ok" is saved, and the next loss starts from the shortest pause again.
    void lostTcpLinkIsTriedAgainUntilThePeerIsBack_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("statusWhileLost");
        QTest::newRow("closed by the peer") << "close"
                                            << "ok";
        QTest::newRow("reset by the peer") << "reset"
                                           << "error";
        QTest::newRow("refused from the start") << "refuse"
                                                << "error";
    }
    void lostTcpLinkIsTriedAgainUntilThePeerIsBack()
    {
        QFETCH(QString, loss);
        QFETCH(QString, statusWhileLost);
        constexpr std::chrono::milliseconds Unit = 20ms;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        CapturedSession session;
        session.reconnector().setPauseUnit(Unit);
        AnnouncedPauses announced(session);
        const pugi::xml_node node = TcpNode(session, port);
        if (loss == u"refuse") {
            server.close();
            session.OpenConnection(node);
        } else {
            session.OpenConnection(node);
            QTcpSocket *peer = acceptSession(server, session);
            QVERIFY(peer);
            server.close();
            if (loss == u"reset")
                resetConnection(peer);
            else
                peer->close();
        }
        QTRY_VERIFY(session.isReconnecting());
        QFile::remove("config.xml");

        QTRY_COMPARE(announced.pauses().size(), 5);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qint64 pause = (TReconnector::PauseSteps.at(attempt) * Unit).count();
            QCOMPARE_LE(announced.pauses().at(attempt), pause);
            QCOMPARE_GT(announced.pauses().at(attempt), pause - 30);
        }
        QVERIFY(!session.isLinkOpen());
        QCOMPARE(NodeStatus(node), statusWhileLost);
        QVERIFY(!QFile::exists("config.xml"));

        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTcpSocket *peer = acceptSession(server, session);
        QVERIFY(peer);
        QVERIFY(!session.isReconnecting());
        QCOMPARE(NodeStatus(node), QString("ok"));
        QVERIFY(QFile::exists("config.xml"));

        announced.clear();
        peer->close();
        QTRY_COMPARE(announced.pauses().size(), 1);
        QCOMPARE_LE(announced.pauses().first(), Unit.count());
    }

    // A half line from one connection and the first line of the next are
    // two datagrams.
    void pendingBytesEndWithTheirConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        CapturedSession session;
        session.reconnector().setPauseUnit(20ms);
        session.OpenConnection(TcpNode(session, server.serverPort()));
        QTcpSocket *peer = acceptSession(server, session);
        QVERIFY(peer);
        peer->write("ab");
        peer->close();
        peer = acceptSession(server, session);
        QVERIFY(peer);
        peer->write("cd\r");
        peer->close();
        QTRY_COMPARE(SessionRows(session), (QStringList{"Rx 6162 invalid", "Rx 63640D invalid"}));
    }

    // Whatever the user does to the link while a lost one is waited for
    // ends the waiting; the old peer gets no more attempts.
    void userStopsTheWaiting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("disconnect") << "disconnect";
        QTest::newRow("status panel") << "toggle";
        QTest::newRow("another connection") << "another";
        QTest::newRow("option switched off") << "off";
    }
    void userStopsTheWaiting()
    {
        QFETCH(QString, command);
        QTcpServer server;
        QTcpServer other;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(other.listen(QHostAddress::LocalHost));
        CapturedSession session;
        constexpr std::chrono::milliseconds Unit = 500ms;
        session.reconnector().setPauseUnit(Unit);
        QSignalSpy closed(&session, &TTerminalSession::linkClosed);
        session.OpenConnection(TcpNode(session, server.serverPort()));
        QTcpSocket *peer = acceptSession(server, session);
        QVERIFY(peer);
        peer->close();
        QTRY_VERIFY(session.isReconnecting());

        const int closedBefore = closed.size();
        if (command == u"disconnect")
            session.Disconnect();
        else if (command == u"toggle")
            session.ToggleLink();
        else if (command == u"another")
            session.OpenConnection(TcpNode(session, other.serverPort()));
        else
            session.setAutoReconnect(false);
        // The reconnector stopped: its own tests show that a stopped one
        // never calls for an attempt.
        QVERIFY(!session.isReconnecting());
        // The status bar stops telling of a next attempt.
        QCOMPARE(closed.size(), closedBefore + 1);
        if (command == u"another")
            QTRY_VERIFY(other.hasPendingConnections());
        QVERIFY(!server.hasPendingConnections());
        QCOMPARE(other.hasPendingConnections(), command == u"another");
    }

    // The option is an element of its own, saved at once; the root's
    // attributes stay as they were. Off, a lost TCP link is not tried again.
    void optionIsKeptInAnElementOfItsOwn()
    {
        {
            CapturedSession session;
            QVERIFY(session.isAutoReconnect());
            session.config().root().append_attribute("top") = "10";
            session.setAutoReconnect(false);
        }
        pugi::xml_document saved;
        QVERIFY(saved.load_file("config.xml"));
        const pugi::xml_node root = saved.document_element();
        QCOMPARE(std::distance(root.attributes_begin(), root.attributes_end()), 1);
        QCOMPARE(QString(root.child("reconnect").attribute("enabled").value()), QString("False"));

        CapturedSession session;
        QCOMPARE(session.config().load(), ConfigFile::LoadResult::Loaded);
        QVERIFY(!session.isAutoReconnect());
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QSignalSpy scheduled(&session, &TTerminalSession::reconnectScheduled);
        QSignalSpy closed(&session, &TTerminalSession::linkClosed);
        session.OpenConnection(TcpNode(session, server.serverPort()));
        QTcpSocket *peer = acceptSession(server, session);
        QVERIFY(peer);
        const int closedBefore = closed.size();
        peer->close();
        QTRY_COMPARE(closed.size(), closedBefore + 1);
        QVERIFY(!session.isReconnecting());
        QVERIFY(scheduled.isEmpty());
    }

    // While a lost link is waited for, no sender's bytes are logged as sent
    // (they would reach no device), and each is told; received bytes go on
    // being taken. With no link at all, sending logs as it always did.
    void nothingIsLoggedAsSentWhileTheLinkIsLost()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());
        CapturedSession session;
        QSignalSpy notSent(&session, &TTerminalSession::notSentLinkLost);
        session.SendLine(u"A\r"_s);
        QCOMPARE(SessionRows(session), QStringList{"Tx 410D invalid"});
        QVERIFY(notSent.isEmpty());

        session.OpenConnection(SerialNode(session));
        QVERIFY(session.isLinkOpen());
        pair.end();
        QTRY_VERIFY(session.isReconnecting());
        session.SendLine(u"B\r"_s);
        session.SendData(Frame, false);
        session.TakeInjectedMessage(QByteArray(1, '\2') + "C");
        session.TakeInjectedMessage(QByteArray(1, '\1') + "D");
        QCOMPARE(notSent.size(), 3);
        QCOMPARE(SessionRows(session), (QStringList{"Tx 410D invalid", "Rx 44 invalid"}));
    }

    // A link lost and waited for when the program ends is taken up again at
    // the next start, though its `status` says "error" or it is not there
    // yet; with the option off the next start keeps to the newest link that
    // opened well, which here is none.
    void linkLostAtExitIsTakenUpAtTheNextStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("option");
        QTest::newRow("TCP peer reset") << "tcp" << true;
        QTest::newRow("serial device vanished") << "serial" << true;
        QTest::newRow("TCP peer reset, option off") << "tcp" << false;
    }
    void linkLostAtExitIsTakenUpAtTheNextStart()
    {
        QFETCH(QString, kind);
        QFETCH(bool, option);
        const bool serial = kind == u"serial";
        PtyPair pair;
        QVERIFY(pair.waitReady());
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        {
            CapturedSession session;
            session.OpenConnection(serial ? SerialNode(session) : TcpNode(session, port));
            if (serial) {
                QVERIFY(session.isLinkOpen());
                pair.end();
            } else {
                QTcpSocket *peer = acceptSession(server, session);
                QVERIFY(peer);
                server.close();
                resetConnection(peer);
            }
            QTRY_VERIFY(session.isReconnecting());
            session.setAutoReconnect(option);
            session.RememberLinkAtExit();
            session.SaveConfig();
        }

        CapturedSession session;
        QCOMPARE(session.config().load(), ConfigFile::LoadResult::Loaded);
        session.reconnector().setPauseUnit(20ms);
        QSignalSpy connecting(&session, &TTerminalSession::tcpConnecting);
        session.ReopenAtStart();
        if (serial) {
            QVERIFY(session.isReconnecting());
            pair.start();
            QVERIFY(pair.waitReady());
            QTRY_VERIFY(session.isLinkOpen());
        } else if (option) {
            QVERIFY(server.listen(QHostAddress::LocalHost, port));
            QVERIFY(acceptSession(server, session));
        } else {
            QVERIFY(!connecting.wait(200));
            QVERIFY(!session.isLinkOpen());
            QVERIFY(!session.isReconnecting());
        }
        if (option)
            QCOMPARE(NodeStatus(session.config().root().child("connection")), QString("ok"));
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
