#include "link/injectionserver.h"
#include "link/ptypair.h"
#include "session/terminalsession.h"
#include "sessionlinks.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>
#include <memory>

namespace {

const QByteArray Frame = QByteArray::fromHex("2A610008010223148107AA0D");

// Sends a message from a thread of its own (the session answers from its
// event loop) and tells whether it was answered.
bool inject(const QString &path, const QByteArray &message)
{
    std::future<bool> answered =
        std::async(std::launch::async, [&] { return InjectMessage(path, message, 5000); });
    while (answered.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answered.get();
}

// A session whose TCP link is open to a peer on the loopback.
struct TcpLinkedSession
{
    QTcpServer server;
    std::unique_ptr<CapturedSession> session;
    QTcpSocket *peer = nullptr;

    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        session = std::make_unique<CapturedSession>();
        session->OpenConnection(TcpNode(*session, server.serverPort()));
        // The session connects from its event loop.
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
            return false;
        peer = server.nextPendingConnection();
        return QTest::qWaitFor([&] { return session->isLinkOpen(); }, 5000);
    }
};

} // namespace

// The session without any widget: real links (a TCP peer on 127.0.0.1, a
// pseudo-terminal pair), the real injection socket, and the splitter.
class TestTerminalSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QDir::setCurrent(m_dir.path()); }

    void sendLineFlushesReceivedBytesFirst_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("CR only") << "\r" << QStringList{"Rx 4F4B invalid", "Tx 0D invalid"};
        QTest::newRow("open brace")
            << "{13\r" << QStringList{"Rx 4F4B invalid", "Tx 7B31330D invalid"};
        QTest::newRow("frame") << "*a{0,8,1,2,$23,$14,$81,7,$AA}\r"
                               << QStringList{"Rx 4F4B invalid",
                                              "Tx 2A610008010223148107AA0D valid"};
    }
    void sendLineFlushesReceivedBytesFirst()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, rows);
        CapturedSession session;
        session.LoadData("OK", Direction::Rx, Datagram::NoTime);
        session.SendLine(line);
        QCOMPARE(SessionRows(session), rows);
    }

    void injection()
    {
        CapturedSession session;
        const QString path = m_dir.filePath("inject.sock");
        QVERIFY(session.StartInjectionServer(path));
        session.LoadData("OK", Direction::Rx, Datagram::NoTime);

        const auto inject = [&](const QByteArray &message) {
            // The client waits for the answer, which the session gives from
            // its event loop: the client runs on a thread of its own.
            std::future<bool> answered =
                std::async(std::launch::async, [&] { return InjectMessage(path, message, 5000); });
            QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
            QVERIFY(answered.get());
        };
        inject(QByteArray());
        inject(QByteArray(1, '\0'));
        QCOMPARE(SessionRows(session), QStringList());
        inject(QByteArray(1, '\1') + Frame);
        QCOMPARE(SessionRows(session), QStringList{"Rx 4F4B2A610008010223148107AA0D invalid"});
        inject(QByteArray(1, '\2') + Frame);
        QCOMPARE(SessionRows(session).constLast(), QString("Tx 2A610008010223148107AA0D valid"));
    }

    // A flood beyond the memory budget: taking in stops and says so,
    // injected messages are refused, saving works; clearing takes the rest
    // in, and no byte sent is lost.
    void floodStopsAtTheMemoryBudget()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("The sanitizers' allocators keep freed memory: resident memory does not fall after "
              "a clear");
#endif
        constexpr qint64 Budget = 40 * 1000 * 1000;
        const qulonglong budgetMegabytes = (MemoryBudget::residentBytes() + Budget) / 1000000;
        const std::size_t budgetLimit = budgetMegabytes * 1000000;
        qputenv(MemoryBudget::EnvironmentVariable, QByteArray::number(budgetMegabytes));
        TcpLinkedSession linked;
        const bool opened = linked.open();
        qunsetenv(MemoryBudget::EnvironmentVariable);
        QVERIFY(opened);
        CapturedSession &session = *linked.session;
        const QString path = m_dir.filePath("flood.sock");
        QVERIFY(session.StartInjectionServer(path));
        QSignalSpy exhausted(&session, &TTerminalSession::memoryExhausted);
        qint64 taken = 0;
        connect(&session, &TTerminalSession::received, this,
                [&taken](qsizetype count) { taken += count; });

        // Lines of 1000 bytes, 3 times the budget.
        const QByteArray line = QByteArray(999, 'x').insert(1, "L") + '\r';
        const QByteArray chunk = line.repeated(1000);
        qint64 sent = 0;
        // Sends until the total, or until the link has held the peer back
        // for a second.
        const auto send = [&](qint64 total, bool untilExhausted) {
            QElapsedTimer heldBack;
            heldBack.start();
            while (sent < total && !(untilExhausted && !exhausted.isEmpty()) &&
                   heldBack.elapsed() < 1000) {
                if (linked.peer->bytesToWrite() < 4 * chunk.size()) {
                    linked.peer->write(chunk);
                    sent += chunk.size();
                    heldBack.restart();
                } else {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
            }
        };
        send(3 * Budget, true);
        QTRY_COMPARE(exhausted.size(), 1);
        QVERIFY(session.isMemoryExhausted());
        // The peer goes on: its bytes wait in the link's queue, which takes
        // a share of the budget and then holds the peer back, so that the
        // program, queue included, stays within the budget. The queue must
        // not keep the budget exceeded once the log is cleared.
        send(sent + 2 * Budget, false);
        QVERIFY(qint64(session.tcpClient().bytesRead()) > taken);
        QCOMPARE_LT(qint64(session.tcpClient().bytesRead()), sent);
        QCOMPARE_LT(MemoryBudget::residentBytes(), budgetLimit + 10'000'000);
        const qint64 takenWhenFull = taken;
        QTest::qWait(100);
        QCOMPARE(taken, takenWhenFull);
        QVERIFY(!inject(path, QByteArray(1, '\1') + "X"));
        session.capture.SaveToFile(m_dir.filePath("flood.xml"));
        QVERIFY(QFileInfo(m_dir.filePath("flood.xml")).size() > takenWhenFull);

        QSignalSpy recovered(&session, &TTerminalSession::memoryRecovered);
        session.Clear();
        QCOMPARE(recovered.size(), 1);
        // Each clear takes in as much as the budget holds, until every byte
        // sent has come.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (session.isMemoryExhausted())
                    session.Clear();
                return taken == sent;
            },
            30000));
        session.Clear();
        QVERIFY(!session.isMemoryExhausted());
        QVERIFY(inject(path, QByteArray(1, '\1') + "X"));
        QFile::remove("config.xml");
    }

    // Received bytes that wait longer than the gap with no new byte become a
    // datagram, as Move Up makes one; off by default, and remembered.
    void waitingBytesAreFlushedAfterAPause()
    {
        TcpLinkedSession linked;
        QVERIFY(linked.open());
        CapturedSession &session = *linked.session;
        QCOMPARE(session.pendingFlushGapMs(), 0);
        linked.peer->write("hello world\r");
        QTRY_COMPARE(session.pending(Direction::Rx).size(), 12);
        QTest::qWait(100);
        QVERIFY(SessionRows(session).isEmpty());

        session.setPendingFlushGapMs(1);
        QCOMPARE(session.pendingFlushGapMs(), TTerminalSession::MinFlushGapMs);
        session.setPendingFlushGapMs(300);
        linked.peer->write("hi");
        QTRY_COMPARE(session.pending(Direction::Rx).size(), 14);
        QTest::qWait(150);
        // A new byte starts the gap again.
        linked.peer->write("!");
        QTest::qWait(200);
        QVERIFY(SessionRows(session).isEmpty());
        QTRY_COMPARE(SessionRows(session),
                     QStringList{"Rx 68656C6C6F20776F726C640D686921 invalid"});

        TTerminalSession next;
        QCOMPARE(next.config().load(), ConfigFile::LoadResult::Loaded);
        next.RestorePendingFlush();
        QCOMPARE(next.pendingFlushGapMs(), 300);
        QFile::remove("config.xml");
    }

    // A peer that does not read: bytes that would pass the limit of those
    // waiting for it are not written to the link, and that is reported.
    void sendingToAPeerThatDoesNotReadIsBounded()
    {
        TcpLinkedSession linked;
        QVERIFY(linked.open());
        CapturedSession &session = *linked.session;
        QSignalSpy refused(&session, &TTerminalSession::sendRefused);
        const QByteArray chunk(256 * 1024, 'x');
        for (int i = 0; i < 1000 && refused.isEmpty(); ++i) {
            session.SendData(chunk, true);
            QThread::msleep(1);
        }
        QCOMPARE(refused.size(), 1);
        const qint64 waiting = refused.first().first().toLongLong();
        QVERIFY(waiting > 0);
        QCOMPARE_LE(waiting, TTcpClient::DefaultSendLimit);
        QCOMPARE_LE(session.tcpClient().unsentBytes(), TTcpClient::DefaultSendLimit);
        QFile::remove("config.xml");
    }

    void tcpLinkCarriesTrafficBothWays()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        CapturedSession session;
        QSignalSpy connected(&session, &TTerminalSession::tcpConnected);
        QSignalSpy closed(&session, &TTerminalSession::linkClosed);
        pugi::xml_node node = TcpNode(session, server.serverPort());
        session.OpenConnection(node);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_VERIFY(session.isLinkOpen());
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(0).toString(), QString("127.0.0.1"));
        QCOMPARE(connected.first().at(1).toInt(), int(server.serverPort()));
        QCOMPARE(NodeStatus(node), QString("ok"));
        QVERIFY(QFile::exists("config.xml"));

        session.SendLine("AT\r");
        QTRY_COMPARE(peer->bytesAvailable(), 3);
        QCOMPARE(peer->readAll(), QByteArray("AT\r"));
        peer->write(Frame);
        QTRY_COMPARE(SessionRows(session).constLast(),
                     QString("Rx 2A610008010223148107AA0D valid"));

        const int closedBefore = closed.size();
        peer->close();
        QTRY_COMPARE(closed.size(), closedBefore + 1);
        QVERIFY(!session.isLinkOpen());
        QCOMPARE(NodeStatus(node), QString("ok"));
        QFile::remove("config.xml");
    }

    void refusedTcpLinkRecordsTheError()
    {
        const quint16 closedPort = ClosedPort();
        QVERIFY(closedPort);
        CapturedSession session;
        QSignalSpy errors(&session, &TTerminalSession::tcpError);
        QSignalSpy failures(&session, &TTerminalSession::openingFailed);
        pugi::xml_node node = TcpNode(session, closedPort, "tcp");
        session.OpenConnection(node);
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toInt(), 10061);
        QCOMPARE(NodeStatus(node), QString("error"));
        QVERIFY(failures.isEmpty());
        QFile::remove("config.xml");
    }

    // A serial port on a pseudo-terminal pair: the session's end is COM5.
    void serialLinkOpensCarriesAndVanishes()
    {
        PtyPair pair;
        QVERIFY(pair.waitReady());

        CapturedSession session;
        QSignalSpy opening(&session, &TTerminalSession::serialOpening);
        QSignalSpy opened(&session, &TTerminalSession::serialOpened);
        QSignalSpy closed(&session, &TTerminalSession::linkClosed);
        const pugi::xml_node node = SerialNode(session);
        session.OpenConnection(node);
        QCOMPARE(opening.size(), 1);
        QCOMPARE(opening.first().first().toInt(), 5);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QString("COM5: 19200,N,8,1"));
        QCOMPARE(opened.first().at(1).toString(), pair.portDevice());
        QCOMPARE(NodeStatus(node), QString("ok"));

        QSerialPort peer(pair.peerLink());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        session.SendLine("AT\r");
        QByteArray received;
        QTRY_VERIFY((received += peer.readAll()).size() >= 3);
        QCOMPARE(received, QByteArray("AT\r"));
        peer.write(Frame);
        QTRY_COMPARE(SessionRows(session).constLast(),
                     QString("Rx 2A610008010223148107AA0D valid"));

        // The device vanishes: the link ends and nothing hangs.
        const int closedBefore = closed.size();
        pair.stop();
        QTRY_VERIFY(!session.isLinkOpen());
        QCOMPARE(closed.size(), closedBefore + 1);
        QFile::remove("config.xml");
    }

    // Nodes full of garbage end in a reported failure, never in a crash or
    // an escaped error; a node of no known type opens nothing.
    void garbageNodesAreReported_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("failures");
        QTest::newRow("serial") << "serial" << 1;
        QTest::newRow("tcp") << "TCP" << 1;
        QTest::newRow("unknown") << "\x01" << 0;
    }
    void garbageNodesAreReported()
    {
        QFETCH(QString, type);
        QFETCH(int, failures);
        qputenv("TARVEL_COM_DIR", m_dir.filePath("no-ports").toUtf8());
        CapturedSession session;
        QSignalSpy failed(&session, &TTerminalSession::openingFailed);
        pugi::xml_node node = session.config().root().append_child("CONNECTION");
        node.append_attribute("type") = type.toUtf8().constData();
        for (const char *name : {"port", "ip", "baudrate", "databits", "parity", "stopbits",
                                 "flowcontrol", "time", "status"})
            node.append_attribute(name) = "\xC3\x28 garbage \x7F";
        session.OpenConnection(node);
        QVERIFY(!session.isLinkOpen());
        QCOMPARE(failed.size(), failures);
        if (failures)
            QCOMPARE(NodeStatus(node), QString("error"));
    }

    void connectWithoutANodeAsksForOne()
    {
        CapturedSession session;
        QSignalSpy asked(&session, &TTerminalSession::connectionRequested);
        session.Connect();
        session.ToggleLink();
        QCOMPARE(asked.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestTerminalSession)
#include "tst_terminalsession.moc"
