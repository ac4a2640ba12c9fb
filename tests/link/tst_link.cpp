#include "core/apperror.h"
#include "link/link.h"
#include "link/ptypair.h"
#include "link/socketerrors.h"

#include <QDateTime>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <sys/socket.h>

using namespace Connection;

namespace {

// The far end of a link under test: the peer of a socat pseudo-terminal
// pair whose port end is COM5, or the accepted socket of a server on
// 127.0.0.1.
class FarEnd
{
public:
    explicit FarEnd(bool tcp)
    {
        if (tcp) {
            m_listening = m_server.listen(QHostAddress::LocalHost);
            m_port = m_server.serverPort();
        } else {
            m_pair = std::make_unique<PtyPair>();
        }
    }

    [[nodiscard]] bool ready() { return m_pair ? m_pair->waitReady() : m_listening; }

    [[nodiscard]] ConnectionSettings settings() const
    {
        ConnectionSettings settings;
        if (m_pair) {
            settings.kind = Kind::Serial;
            settings.comNumber = 5;
            settings.baudRate = 19200;
        } else {
            settings.kind = Kind::Tcp;
            settings.address = QStringLiteral("127.0.0.1");
            settings.tcpPort = m_port;
        }
        return settings;
    }

    // Waits until the link is open and this end is there to talk to it.
    [[nodiscard]] bool takeLink(const TLink &link)
    {
        if (m_pair) {
            m_device = std::make_unique<QSerialPort>(m_pair->peerLink());
            if (!m_device->open(QIODevice::ReadWrite))
                return false;
        } else {
            if (!QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, 5000))
                return false;
            m_socket = m_server.nextPendingConnection();
        }
        return QTest::qWaitFor([&] { return link.isOpen(); }, 5000);
    }

    [[nodiscard]] QIODevice &io() const
    {
        return m_socket ? static_cast<QIODevice &>(*m_socket) : *m_device;
    }

    void send(const QByteArray &bytes) const
    {
        io().write(bytes);
        if (m_socket)
            m_socket->flush();
    }

    // Ends the far end: the device vanishes, or the peer closes or resets
    // the connection.
    void end(bool reset = false)
    {
        if (m_pair) {
            m_device.reset();
            m_pair->end();
        } else if (reset) {
            const linger hard{1, 0};
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                         sizeof hard);
            m_socket->abort();
        } else {
            m_socket->close();
        }
    }

    [[nodiscard]] PtyPair &pair() { return *m_pair; }
    // Keeps the port, where connecting is now refused.
    void stopListening() { m_server.close(); }

private:
    std::unique_ptr<PtyPair> m_pair;
    std::unique_ptr<QSerialPort> m_device;
    QTcpServer m_server;
    bool m_listening = false;
    quint16 m_port = 0;
    QTcpSocket *m_socket = nullptr;
};

// The bytes a link announced, in order.
class Received : public QObject
{
public:
    explicit Received(TLink &link)
    {
        connect(&link, &TLink::bytesArrived, this, [this](const QByteArray &bytes, qint64 time) {
            this->bytes += bytes;
            times << time;
        });
    }
    QByteArray bytes;
    QList<qint64> times;
};

} // namespace

// The link both programs use, over real links: a socat pseudo-terminal pair
// and a TCP server on 127.0.0.1.
class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void opensFromSettingsAndCarriesBothWays_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial") << false;
        QTest::newRow("tcp") << true;
    }
    void opensFromSettingsAndCarriesBothWays()
    {
        QFETCH(bool, tcp);
        FarEnd far(tcp);
        QVERIFY(far.ready());
        TLink link;
        QSignalSpy opening(&link, &TLink::opening);
        QSignalSpy opened(&link, &TLink::opened);
        const Received received(link);
        link.open(far.settings());
        QCOMPARE(opening.size(), 1);
        QVERIFY(far.takeLink(link));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(link.settings(), far.settings());
        if (!tcp)
            QCOMPARE(link.serialPort().summary(), QString("COM5: 19200,N,8,1"));

        const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
        far.send("HELLO\r");
        QTRY_COMPARE(received.bytes, QByteArray("HELLO\r"));
        QCOMPARE_GE(received.times.first(), sentAt);
        QCOMPARE_LE(received.times.last(), QDateTime::currentMSecsSinceEpoch());

        QVERIFY(link.write("AT\r"));
        QByteArray answer;
        QTRY_VERIFY((answer += far.io().readAll()).size() >= 3);
        QCOMPARE(answer, QByteArray("AT\r"));
    }

    // Each way a link ends is told once, with its reason; what came before
    // a peer's end is announced before it. With reconnecting off, the link
    // then stays closed.
    void endReasons_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("how");
        QTest::addColumn<TLink::EndReason>("reason");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("serial device vanishes")
            << false << "far end" << TLink::EndReason::DeviceVanished << 0;
        QTest::newRow("serial closed by the user")
            << false << "user" << TLink::EndReason::ClosedByUser << 0;
        QTest::newRow("tcp peer closes") << true << "far end" << TLink::EndReason::PeerClosed << 0;
        QTest::newRow("tcp peer resets")
            << true << "reset" << TLink::EndReason::Failed << int(WsaConnectionReset);
        QTest::newRow("tcp closed by the user")
            << true << "user" << TLink::EndReason::ClosedByUser << 0;
        QTest::newRow("tcp refused")
            << true << "refused" << TLink::EndReason::Failed << int(WsaConnectionRefused);
    }
    void endReasons()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, how);
        QFETCH(TLink::EndReason, reason);
        QFETCH(int, errorCode);
        FarEnd far(tcp);
        QVERIFY(far.ready());
        TLink link;
        link.setReconnects([] { return false; });
        const Received received(link);
        QByteArray receivedAtTheEnd;
        QSignalSpy ended(&link, &TLink::ended);
        connect(&link, &TLink::ended, this, [&] { receivedAtTheEnd = received.bytes; });
        QSignalSpy waiting(&link, &TLink::waitingForDevice);
        QSignalSpy scheduled(&link, &TLink::retryScheduled);

        if (how == u"refused")
            far.stopListening();
        link.open(far.settings());
        if (how != u"refused") {
            QVERIFY(far.takeLink(link));
            far.send("LAST");
            // A pseudo-terminal's end drops what socat has not passed on yet.
            if (!tcp)
                QTRY_COMPARE(received.bytes, QByteArray("LAST"));
        }
        if (how == u"user")
            link.close();
        else if (how != u"refused")
            far.end(how == u"reset");

        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(0).value<TLink::EndReason>(), reason);
        QCOMPARE(ended.first().at(1).toInt(), errorCode);
        QCOMPARE(ended.first().at(2).toString().isEmpty(), errorCode == 0);
        if (how == u"far end")
            QCOMPARE(receivedAtTheEnd, QByteArray("LAST"));
        QVERIFY(!link.isOpen());
        QVERIFY(!link.isReconnecting());
        QVERIFY(waiting.isEmpty());
        QVERIFY(scheduled.isEmpty());
    }

    // An opening that failed is tried again when asked (as the recorder does
    // when its device is not there yet): the link waits for the device and
    // opens it once it comes.
    void aFailedOpeningIsTriedAgainWhenTheDeviceComes()
    {
        FarEnd far(false);
        QVERIFY(far.ready());
        far.pair().end();
        TLink link;
        QSignalSpy waiting(&link, &TLink::waitingForDevice);
        QSignalSpy opened(&link, &TLink::opened);
        QVERIFY_THROWS_EXCEPTION(AppError, link.open(far.settings()));
        link.retryLater();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().first().toInt(), 5);
        QVERIFY(link.isReconnecting());

        far.pair().start();
        QVERIFY(far.ready());
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QVERIFY(link.isOpen());
        QVERIFY(!link.isReconnecting());
    }

    // While held, received bytes wait in the link; released, they come.
    void holdKeepsTheBytesInTheLink_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial") << false;
        QTest::newRow("tcp") << true;
    }
    void holdKeepsTheBytesInTheLink()
    {
        QFETCH(bool, tcp);
        FarEnd far(tcp);
        QVERIFY(far.ready());
        TLink link;
        const Received received(link);
        link.open(far.settings());
        QVERIFY(far.takeLink(link));
        link.hold(true);
        far.send("HELD");
        QTRY_COMPARE(link.queuedBytes(), std::size_t(4));
        QVERIFY(received.bytes.isEmpty());
        link.hold(false);
        QTRY_COMPARE(received.bytes, QByteArray("HELD"));
        QCOMPARE(link.queuedBytes(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
