/*
 * Runs the extcap program as a child process, as Wireshark would, and checks its answers: the
 * interface list, the link type, each interface's settings, exit codes for bad arguments, and
 * captures written to a pcapng file. Extcap wraps a QProcess that starts in its constructor.
 * finish() waits for a normal exit and collects standard output into an Answer, and stop() sends
 * SIGTERM first. rows() reads a capture file back through TCaptureFileReader so that tests can
 * compare datagrams as text. The test class points TARVEL_INJECT_SOCKET into its own temporary
 * directory for every test.
 */
#include "capture/capturefilereader.h"
#include "capture/datagrambatch.h"
#include "link/deviceholder.h"
#include "link/ptypair.h"
#include "link/scopedenvironment.h"
#include "session/tapserver.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The result of one run. exitCode keeps -1 when the process crashed or did not end in time, and no
// test expects -1.
struct Answer
{
    int exitCode = -1;
    QString out;
};

// The extcap program as Wireshark runs it, in this test's environment.
class Extcap
{
public:
    explicit Extcap(const QStringList &arguments)
    {
        // The process starts here. waitStarted() confirms the start for tests that must not go on
        // before it.
        m_process.start(QStringLiteral(TARVEL_EXTCAP), arguments);
    }
    ~Extcap()
    {
        // A failed QVERIFY returns early from a test, so the destructor kills a child that is
        // still running and waits up to 5 s for it to go.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Copying is deleted because each Extcap owns one running QProcess.
    Extcap(const Extcap &) = delete;
    Extcap &operator=(const Extcap &) = delete;

    bool waitStarted() { return m_process.waitForStarted(5000); }
    // Passes this process's id and the given device to WaitHolding. The serial capture waits on it
    // before it writes anything to the peer end.
    [[nodiscard]] bool waitHolding(const QString &device)
    {
        return WaitHolding(m_process.processId(), device);
    }
    // Wireshark ends a capture with SIGTERM.
    Answer stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return finish();
    }
    Answer finish()
    {
        // Waits up to 20 s. A timeout or a crash gives the default Answer, so a comparison of the
        // exit code fails instead of hanging.
        if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit)
            return {};
        // Standard output is read only after the exit, so out holds all that the program wrote.
        return {m_process.exitCode(), QString::fromUtf8(m_process.readAllStandardOutput())};
    }

private:
    QProcess m_process;
};

// Asks one question and waits for the answer; the destructor then finds the process already ended.
Answer ask(const QStringList &arguments)
{
    Extcap extcap(arguments);
    return extcap.finish();
}

// The datagrams of a capture file as "Rx text".
QStringList rows(const QString &path)
{
    QStringList rows;
    try {
        // The timestamp of each datagram is ignored. The bytes become Latin-1 text, one character
        // per byte, so "+023.5C\r" comes back unchanged.
        TCaptureFileReader(path).HandOver(
            [&rows](QByteArrayView data, Direction direction, qint64) {
                rows << DirectionName(direction) + u' ' + QString::fromLatin1(data);
            });
    } catch (...) {
        // Any exception while reading gives an empty list. The QTRY comparisons below treat that
        // as "not yet" and try again.
        return {};
    }
    return rows;
}

} // namespace

// Wireshark's side of the program: the interfaces offered and their
// settings, and captures from a serial port and from a running window.
class TestExtcap : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The tap socket lies beside the injection socket.
    ScopedEnvironment m_sockets{"TARVEL_INJECT_SOCKET",
                                QFile::encodeName(m_dir.filePath(u"sockets/inject.sock"_s))};

private slots:
    void interfacesLinkTypeAndSettings()
    {
        // The pair must be ready before the listing, which is expected to offer tarvel-COM5.
        PtyPair pty;
        QVERIFY(pty.waitReady());
        Answer listed = ask({u"--extcap-interfaces"_s, u"--extcap-version=4.0"_s});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.startsWith(u"extcap {version="_s), qPrintable(listed.out));
        QVERIFY2(listed.out.contains(
                     u"interface {value=tarvel-COM5}{display=Tarvel Terminál: COM 5 ("_s),
                 qPrintable(listed.out));
        QVERIFY(listed.out.contains(u"{value=tarvel-tcp}"_s));
        // No tap server is listening yet, so the running window must not be offered.
        QVERIFY(!listed.out.contains(u"running window"_s));
        {
            // While this server listens, the window interface is offered; the server is destroyed
            // at the end of the block.
            TTapServer tap;
            QVERIFY2(tap.listen(), qPrintable(tap.errorString()));
            listed = ask({u"--extcap-interfaces"_s});
            QVERIFY2(
                listed.out.contains(u"interface {value=tarvel-window}{display=Tarvel Terminál: "
                                    "running window}"_s),
                qPrintable(listed.out));
        }

        // The link type is asked per interface, and the answer is a single dlt line.
        const Answer dlts = ask({u"--extcap-dlts"_s, u"--extcap-interface"_s, u"tarvel-COM5"_s});
        QCOMPARE(dlts.out,
                 u"dlt {number=252}{name=WIRESHARK_UPPER_PDU}{display=Tarvel datagrams}\n"_s);
        const Answer serial =
            ask({u"--extcap-config"_s, u"--extcap-interface"_s, u"tarvel-COM5"_s});
        // Each serial setting must be offered as its own call= entry.
        for (const char *option : {"--baud", "--data-bits", "--parity", "--stop-bits", "--flow"})
            QVERIFY2(serial.out.contains(u"{call=%1}"_s.arg(QLatin1String(option))), option);
        const Answer tcp = ask({u"--extcap-config"_s, u"--extcap-interface"_s, u"tarvel-tcp"_s});
        QVERIFY2(tcp.out.startsWith(u"arg {number=0}{call=--tcp}"_s), qPrintable(tcp.out));
        // The running window has no settings, so its config answer is empty.
        QCOMPARE(ask({u"--extcap-config"_s, u"--extcap-interface"_s, u"tarvel-window"_s}).out,
                 QString());
    }

    void badArgumentsExitWithTwo_data()
    {
        // Every row below must make the program exit with 2.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no question") << QStringList{};
        QTest::newRow("no interface") << QStringList{"--extcap-dlts"};
        QTest::newRow("capture without a pipe")
            << QStringList{"--capture", "--extcap-interface", "tarvel-COM5"};
        QTest::newRow("an interface that is none")
            << QStringList{"--capture", "--extcap-interface", "tarvel-bogus", "--fifo", "x"};
        // The baud value "z" is not a number.
        QTest::newRow("a bad setting") << QStringList{
            "--capture", "--extcap-interface", "tarvel-COM5", "--fifo", "x", "--baud", "z"};
    }
    void badArgumentsExitWithTwo()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(ask(arguments).exitCode, 2);
    }

    // A capture of a serial port: each datagram as it is cut, with the
    // settings chosen, until Wireshark ends it; Wireshark reads the file.
    void captureFromASerialPort()
    {
        PtyPair pty;
        QVERIFY(pty.waitReady());
        const QString path = m_dir.filePath(u"serial.pcapng"_s);
        // The empty capture filter is passed the way Wireshark passes it.
        Extcap extcap({u"--capture"_s, u"--extcap-interface"_s, u"tarvel-COM5"_s, u"--fifo"_s, path,
                       u"--baud"_s, u"115200"_s, u"--extcap-capture-filter"_s, QString()});
        QVERIFY(extcap.waitStarted());
        QVERIFY(extcap.waitHolding(pty.portDevice()));
        QFile peer(pty.peerLink());
        QVERIFY(peer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Two CR-ended datagrams. Only the first is expected in the file before the stop.
        peer.write("+023.5C\rAT\r");
        // Each datagram is in the file once cut; the last one, which the
        // splitter holds until more comes, once the capture ends.
        QTRY_COMPARE_WITH_TIMEOUT(rows(path), QStringList{u"Rx +023.5C\r"_s}, 10000);
        // SIGTERM makes the program write the held datagram and exit with 0.
        QCOMPARE(extcap.stop().exitCode, 0);
        QCOMPARE(rows(path), (QStringList{u"Rx +023.5C\r"_s, u"Rx AT\r"_s}));

        // The check with tshark is optional and is skipped when tshark is absent.
        const QString tshark = QStandardPaths::findExecutable(u"tshark"_s);
        if (tshark.isEmpty())
            QSKIP("tshark is not installed");
        QProcess reader;
        reader.start(tshark, {u"-r"_s, path, u"-T"_s, u"fields"_s, u"-e"_s,
                              u"frame.packet_flags_direction"_s});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.exitCode(), 0);
        // In pcapng packet flags, a value of 01 in the low two bits marks inbound, so both frames
        // read back as received, matching "Rx".
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("0x00000001\n0x00000001\n"));
    }

    // A capture of the running window: what the window logs, in both
    // directions, through its tap.
    void captureFromTheRunningWindow()
    {
        const QString path = m_dir.filePath(u"window.pcapng"_s);
        {
            TTapServer tap;
            QVERIFY2(tap.listen(), qPrintable(tap.errorString()));
            Extcap extcap(
                {u"--capture"_s, u"--extcap-interface"_s, u"tarvel-window"_s, u"--fifo"_s, path});
            QVERIFY(extcap.waitStarted());
            // The batch is appended only after the extcap has connected as the tap's one client.
            QTRY_COMPARE_WITH_TIMEOUT(tap.clientCount(), 1, 10000);
            DatagramBatchBuilder builder;
            builder.append(Direction::Tx, "AT\r", true, 1'797'110'043'517);
            builder.append(Direction::Rx, "OK\r", true, 1'797'110'043'520);
            // Both datagrams reach the capture through the tap, in the order they were added.
            tap.Append(builder.take());
            const QStringList expected{u"Tx AT\r"_s, u"Rx OK\r"_s};
            QTRY_COMPARE_WITH_TIMEOUT(rows(path), expected, 10000);
            QCOMPARE(extcap.stop().exitCode, 0);
        }

        // Without a window to tap, the capture fails and says why.
        const Answer none =
            ask({u"--capture"_s, u"--extcap-interface"_s, u"tarvel-window"_s, u"--fifo"_s, path});
        // The tap server is gone at this point. Exit code 3 keeps this failure apart from the 2
        // given for bad arguments.
        QCOMPARE(none.exitCode, 3);
    }
};

// A Qt test main without a GUI application; none of these tests needs a display.
QTEST_GUILESS_MAIN(TestExtcap)
#include "tst_extcap.moc"
