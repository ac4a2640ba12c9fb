#include "capture/capturefilereader.h"
#include "capture/capturerows.h"
#include "capture/capturingsplitter.h"
#include "capture/filesizelimit.h"
#include "link/deviceholder.h"
#include "link/ptypair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The built program recording without a display: no display variables and
// no platform chosen.
class RecorderProcess
{
public:
    explicit RecorderProcess(const QStringList &arguments,
                             const std::function<void()> &childSetup = {},
                             const QString &portFolder = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        if (!portFolder.isEmpty())
            environment.insert(u"TARVEL_COM_DIR"_s, portFolder);
        m_process.setProcessEnvironment(environment);
        if (childSetup)
            m_process.setChildProcessModifier(childSetup);
        m_process.start(QStringLiteral(TARVEL_PROGRAM), arguments);
    }
    ~RecorderProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    RecorderProcess(const RecorderProcess &) = delete;
    RecorderProcess &operator=(const RecorderProcess &) = delete;

    [[nodiscard]] bool waitStarted() { return m_process.waitForStarted(5000); }
    void signal(int number)
    {
        m_killed = m_killed || number == SIGKILL;
        ::kill(pid_t(m_process.processId()), number);
    }
    // The exit code, or -1 when it did not end by itself in time or crashed.
    int waitExit()
    {
        if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit) {
            if (!m_killed)
                qWarning("the recorder did not end by itself (%s); it said: %s",
                         m_process.state() == QProcess::NotRunning ? "crashed" : "still running",
                         errors().constData());
            return -1;
        }
        return m_process.exitCode();
    }
    // Waits until the recorder holds the device open or, with `open` false,
    // no longer does; false when that did not come within seconds.
    [[nodiscard]] bool waitHolding(const QString &device, bool open = true)
    {
        return WaitHolding(m_process.processId(), device, open);
    }
    [[nodiscard]] QByteArray errors()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

private:
    QProcess m_process;
    QByteArray m_errors;
    bool m_killed = false;
};

// Numbered lines of 10 bytes; each is one datagram.
QByteArray line(int number)
{
    return QByteArray::number(number).rightJustified(9, '0') + '\r';
}

QStringList rowsOf(const QByteArray &bytes)
{
    CapturingSplitter splitter;
    splitter.ProcessData(bytes, Direction::Rx, false);
    return CaptureRows(splitter.datagrams());
}

// Sends numbered lines in small bursts until told to stop, noting when
// each was sent.
class Traffic
{
public:
    explicit Traffic(std::function<void(const QByteArray &)> send) : m_send(std::move(send))
    {
        m_clock.start();
    }
    void runFor(int milliseconds)
    {
        const qint64 end = m_clock.elapsed() + milliseconds;
        while (m_clock.elapsed() < end) {
            QByteArray burst;
            for (int i = 0; i < 20; ++i)
                burst += line(m_sent.size() + i);
            m_send(burst);
            for (int i = 0; i < 20; ++i)
                m_sent << m_clock.elapsed();
            QTest::qWait(10);
        }
    }
    [[nodiscard]] qint64 now() const { return m_clock.elapsed(); }
    // The lines sent before the time, as rows.
    [[nodiscard]] QStringList rowsSentBefore(qint64 time) const
    {
        QByteArray bytes;
        for (int i = 0; i < m_sent.size() && m_sent.at(i) < time; ++i)
            bytes += line(i);
        return rowsOf(bytes);
    }
    [[nodiscard]] QStringList allRows() const { return rowsSentBefore(m_clock.elapsed() + 1); }

private:
    std::function<void(const QByteArray &)> m_send;
    QElapsedTimer m_clock;
    QList<qint64> m_sent;
};

// The datagrams of a file as written, not cut again: opening would join a
// half line to the next one, as the splitter does with any file.
QStringList writtenData(const QString &path)
{
    QStringList written;
    TCaptureFileReader(path).HandOver([&written](QByteArrayView data, Direction, qint64) {
        written << QString::fromLatin1(data.toByteArray());
    });
    return written;
}

// The rows are the expected ones followed by any number of later ones.
bool startsWith(const QStringList &rows, const QStringList &expected)
{
    return rows.size() >= expected.size() && rows.first(expected.size()) == expected;
}

} // namespace

class TestHeadlessRecorder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Wireshark's reader takes the file whole, with no complaint.
    static bool wiresharkReads(const QString &path)
    {
        const QString tshark = QStandardPaths::findExecutable(u"tshark"_s);
        if (tshark.isEmpty()) {
            qWarning("tshark is not installed: the file is not shown to Wireshark");
            return true;
        }
        QProcess reader;
        reader.start(tshark, {u"-r"_s, path, u"-q"_s});
        if (!reader.waitForFinished(60000))
            return false;
        const QByteArray complaints = reader.readAllStandardError();
        if (complaints.contains("cut short") || complaints.contains("damaged"))
            return false;
        return reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0;
    }

private slots:
    // Killed without warning in the middle of traffic, the recorder leaves
    // a file that opens with every datagram but those of the last second.
    void aKillLosesAtMostTheLastSecond_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("serial") << false << u"xml"_s;
        QTest::newRow("tcp") << true << u"xml"_s;
        QTest::newRow("serial to pcapng") << false << u"pcapng"_s;
    }
    void aKillLosesAtMostTheLastSecond()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, suffix);
        const QString path =
            m_dir.filePath((tcp ? u"killed-tcp."_s : u"killed-serial."_s) + suffix);
        PtyPair pty;
        QTcpServer server;
        QStringList link;
        if (tcp) {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            link = {u"--tcp"_s, u"127.0.0.1:%1"_s.arg(server.serverPort())};
        } else {
            QVERIFY(pty.waitReady());
            link = {u"--serial"_s, u"COM5"_s, u"--baud"_s, u"115200"_s};
        }
        RecorderProcess recorder(QStringList{u"--record"_s, path} + link);
        QVERIFY(recorder.waitStarted());

        QFile peerDevice(pty.peerLink());
        QTcpSocket *peerSocket = nullptr;
        if (tcp) {
            QVERIFY(server.waitForNewConnection(5000));
            peerSocket = server.nextPendingConnection();
        } else {
            QVERIFY(peerDevice.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QVERIFY(recorder.waitHolding(pty.portDevice()));
        }
        Traffic traffic([&](const QByteArray &bytes) {
            if (peerSocket) {
                peerSocket->write(bytes);
                peerSocket->flush();
            } else {
                peerDevice.write(bytes);
            }
        });
        traffic.runFor(2500);
        const qint64 killed = traffic.now();
        recorder.signal(SIGKILL);
        QCOMPARE(recorder.waitExit(), -1);

        const QStringList opened = OpenedRows(path);
        const QStringList expected = traffic.rowsSentBefore(killed - 1000);
        QVERIFY(expected.size() > 100);
        QVERIFY2(startsWith(opened, expected),
                 qPrintable(u"%1 rows of %2"_s.arg(opened.size()).arg(expected.size())));
        if (suffix == u"pcapng"_s)
            QVERIFY(wiresharkReads(path));
    }

    // SIGTERM ends the recorder with a complete file holding every datagram;
    // the status line has come every ten seconds on the error stream. The
    // serial device vanishing and coming back costs no datagram.
    void sigtermCompletesTheFileAndAVanishedDeviceIsReopened()
    {
        const QString path = m_dir.filePath(u"stopped.xml"_s);
        // The recorder's COM5 follows the device as a udev rule would: a
        // link in a mapping folder of its own, pointed at each new device.
        QTemporaryDir ports;
        const QString com5 = ports.filePath(u"COM5"_s);
        auto pty = std::make_unique<PtyPair>();
        QVERIFY(pty->waitReady());
        QVERIFY(QFile::link(pty->portDevice(), com5));
        RecorderProcess recorder({u"--record"_s, path, u"--serial"_s, u"COM5"_s}, {}, ports.path());
        QVERIFY(recorder.waitStarted());
        QVERIFY(recorder.waitHolding(pty->portDevice()));

        QByteArray sent;
        auto send = [&](const QByteArray &bytes, PtyPair &pair) {
            QFile peer(pair.peerLink());
            QVERIFY(peer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            peer.write(bytes);
            sent += bytes;
        };
        send(line(1) + line(2), *pty);
        // In the file, so they have passed socat before it ends.
        QTRY_COMPARE_WITH_TIMEOUT(OpenedRows(path).size(), 2, 5000);
        const QString firstDevice = pty->portDevice();
        pty.reset();
        QVERIFY(recorder.waitHolding(firstDevice, false));
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->waitReady());
        QVERIFY(QFile::remove(com5));
        QVERIFY(QFile::link(pty->portDevice(), com5));
        QVERIFY(recorder.waitHolding(pty->portDevice()));
        send(line(3), *pty);

        QTRY_VERIFY_WITH_TIMEOUT(recorder.errors().contains("datagrams"), 12000);
        QVERIFY2(recorder.errors().contains("link: open"), recorder.errors().constData());
        recorder.signal(SIGTERM);
        QCOMPARE(recorder.waitExit(), 0);
        qsizetype dropped = -1;
        QCOMPARE(OpenedRows(path, &dropped), rowsOf(sent));
        QCOMPARE(dropped, 0);
        QVERIFY2(recorder.errors().contains("3 datagrams, 30 bytes, 0 invalid"),
                 recorder.errors().constData());
    }

    // A TCP peer that closes is connected to again; the half line it left
    // is a datagram of its own, not the start of the next connection's.
    void aClosedTcpConnectionIsMadeAgain()
    {
        const QString path = m_dir.filePath(u"reconnected.xml"_s);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        RecorderProcess recorder(
            {u"--record"_s, path, u"--tcp"_s, u"127.0.0.1:%1"_s.arg(server.serverPort())});
        QVERIFY(recorder.waitStarted());
        // At once, not with the first status ten seconds later, the user
        // sees what is recorded where, and how to stop it.
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.errors().startsWith(
                u"Recording 127.0.0.1:%1 to %2; Ctrl+C stops.\n"_s.arg(server.serverPort())
                    .arg(path)
                    .toUtf8()),
            3000);
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
        QTcpSocket *first = server.nextPendingConnection();
        first->write("HELLO\rABCDEF");
        QVERIFY(first->waitForBytesWritten(2000));
        first->close();
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *second = server.nextPendingConnection();
        second->write("GHIJK\r");
        QVERIFY(second->waitForBytesWritten(2000));
        const QStringList expected{u"HELLO\r"_s, u"ABCDEF"_s, u"GHIJK\r"_s};
        QTRY_COMPARE_WITH_TIMEOUT(writtenData(path), expected, 5000);
        recorder.signal(SIGINT);
        QCOMPARE(recorder.waitExit(), 0);
        QCOMPARE(writtenData(path), expected);
    }

    // A file that fills up ends the recorder with 4 and the reason; one that
    // cannot be created, or that another recording writes, with 3, and the
    // other recording's file is left as it was.
    void fileErrorsEndTheRecorder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("smallDisk");
        QTest::addColumn<bool>("writtenByAnother");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("a full disk") << u"full.xml"_s << true << false << 4;
        QTest::newRow("no such folder") << u"missing/rec.xml"_s << false << false << 3;
        QTest::newRow("another recording's file") << u"taken.xml"_s << false << true << 3;
    }
    void fileErrorsEndTheRecorder()
    {
        QFETCH(QString, file);
        QFETCH(bool, smallDisk);
        QFETCH(bool, writtenByAnother);
        QFETCH(int, exitCode);
        const QString path = m_dir.filePath(file);
        const QByteArray othersContent = "<?xml version=\"1.0\"?>\n<data>\n";
        QFile other(path);
        if (writtenByAnother) {
            // Held as a recording holds its file while it writes.
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write(othersContent) > 0);
            QVERIFY(other.flush());
            QCOMPARE(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
        }
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        RecorderProcess recorder(
            {u"--record"_s, path, u"--tcp"_s, u"127.0.0.1:%1"_s.arg(server.serverPort())},
            smallDisk ? std::function<void()>([] { LimitFileSize(4096); })
                      : std::function<void()>());
        QVERIFY(recorder.waitStarted());
        if (smallDisk) {
            QVERIFY(server.waitForNewConnection(5000));
            QTcpSocket *peer = server.nextPendingConnection();
            for (int i = 0; i < 1000; ++i)
                peer->write(line(i));
            QVERIFY(peer->waitForBytesWritten(2000));
        }
        QCOMPARE(recorder.waitExit(), exitCode);
        QVERIFY2(recorder.errors().contains(path.toLocal8Bit()), recorder.errors().constData());
        if (writtenByAnother) {
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), othersContent);
        }
    }
};

QTEST_GUILESS_MAIN(TestHeadlessRecorder)
#include "tst_headlessrecorder.moc"
