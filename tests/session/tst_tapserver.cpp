/*
 * Tests a server that streams live traffic to clients on a local socket as a pcapng capture. The
 * batch helper turns byte strings into a DatagramBatch, and the received helper reads a client's
 * bytes back through the capture file reader as "Direction text" rows. One test checks which
 * datagrams each client gets; the other checks that a client that never reads is dropped once its
 * backlog passes MaximumBacklog.
 */
#include "capture/capturefilereader.h"
#include "capture/datagrambatch.h"
#include "session/tapserver.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

DatagramBatch batch(const QList<QByteArray> &datagrams,
                    DatagramBatch::Origin origin = DatagramBatch::Origin::Live)
{
    DatagramBatchBuilder builder;
    // Starts at a fixed time and adds one per datagram, so each datagram has its own later time.
    qint64 time = 1'797'110'043'517;
    // Bytes starting with "tx" are logged as Tx and keep that prefix, so "tx sent\r" comes back as
    // "Tx tx sent\r"; "hello\r" comes back as Rx.
    for (const QByteArray &bytes : datagrams)
        builder.append(bytes.startsWith("tx") ? Direction::Tx : Direction::Rx, bytes, true, time++);
    return builder.take(origin);
}

// What a client received, read as a capture file: "Rx hello" ...
QStringList received(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(u"tapped.pcapng"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
        qFatal("cannot write the test file");
    file.close();
    QStringList rows;
    // The time argument is ignored, so only direction and bytes are compared.
    TCaptureFileReader(path).HandOver([&rows](QByteArrayView data, Direction direction, qint64) {
        rows << DirectionName(direction) + u' ' + QString::fromLatin1(data);
    });
    return rows;
}

} // namespace

class TestTapServer : public QObject
{
    Q_OBJECT

private slots:
    // Each client gets the file's head when it connects, then every live
    // datagram from then on; loaded ones are no traffic and stay out.
    void clientsReceiveTheLiveDatagramsAsPcapng()
    {
        QTemporaryDir dir;
        TTapServer tap;
        QVERIFY2(tap.listen(dir.filePath(u"tap.sock"_s)), qPrintable(tap.errorString()));
        // This batch is appended before any client connects, so it is not in the expected rows.
        tap.Append(batch({"before anyone listens"}));

        QLocalSocket first;
        QLocalSocket second;
        for (QLocalSocket *client : {&first, &second}) {
            client->connectToServer(dir.filePath(u"tap.sock"_s));
            QVERIFY(client->waitForConnected(5000));
        }
        // Waits until both clients are counted; a datagram appended earlier could miss one of
        // them.
        QTRY_COMPARE(tap.clientCount(), 2);
        tap.Append(batch({"hello\r", "tx sent\r"}));
        tap.Append(batch({"from a file\r"}, DatagramBatch::Origin::Loaded));
        tap.Append(batch({"+023.5C\r"}));

        const QStringList expected{u"Rx hello\r"_s, u"Tx tx sent\r"_s, u"Rx +023.5C\r"_s};
        for (QLocalSocket *client : {&first, &second}) {
            QByteArray bytes;
            // The stream may arrive in pieces, so reads accumulate and each retry parses
            // everything from the file's head again.
            QTRY_VERIFY((bytes += client->readAll(), received(dir, bytes) == expected));
        }
    }

    // A client that reads nothing is let go once too much waits for it;
    // the others go on.
    void aClientThatDoesNotKeepUpIsLetGo()
    {
        QTemporaryDir dir;
        TTapServer tap;
        QVERIFY(tap.listen(dir.filePath(u"tap.sock"_s)));
        QLocalSocket stalled;
        stalled.connectToServer(dir.filePath(u"tap.sock"_s));
        QVERIFY(stalled.waitForConnected(5000));
        QTRY_COMPARE(tap.clientCount(), 1);
        const QByteArray large(1 << 20, 'x');
        // With 1 MiB batches, the total appended is the first multiple of 1 MiB above
        // MaximumBacklog.
        for (qint64 sent = 0; sent <= TTapServer::MaximumBacklog; sent += large.size())
            tap.Append(batch({large}));
        // This is checked without waiting, so the drop must already have happened inside Append.
        QCOMPARE(tap.clientCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTapServer)
#include "tst_tapserver.moc"
