/*
 * Runs the main program headless with --run and a Lua script, as child processes, over a
 * pseudo-terminal pair. ScriptProcess wraps a QProcess with the display variables removed.
 * waitExit() gives the exit code, or -1 on a timeout or crash. out() keeps all standard output
 * across calls, because each read drains the pipe. The tests run the shipped simulator against the
 * shipped checker and poller, then check script exit codes, the stderr message of a script error,
 * bad arguments, and SIGTERM in the middle of an expect.
 */
#include "link/deviceholder.h"
#include "link/ptypair.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QString example(const char *name)
{
    // TARVEL_EXAMPLES is joined to "/" by literal concatenation, so it must expand to a string
    // literal.
    return QStringLiteral(TARVEL_EXAMPLES "/") + QString::fromLatin1(name);
}

// The program run with --run, no display.
class ScriptProcess
{
public:
    explicit ScriptProcess(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These are removed so that the child finds no display to open.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(environment);
        // --run comes first; the script path and its own arguments follow.
        m_process.start(QStringLiteral(TARVEL_PROGRAM), QStringList{u"--run"_s} + arguments);
    }
    ~ScriptProcess()
    {
        // Kills a child that is still running so that a test ending early leaves none behind.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ScriptProcess(const ScriptProcess &) = delete;
    ScriptProcess &operator=(const ScriptProcess &) = delete;

    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    // Sends any signal through kill(2). For SIGTERM the tests expect exit code 143, which is 128 +
    // 15.
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    // The exit code, or -1 when it did not end in time or crashed.
    int waitExit(int timeoutMs = 20000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    // All it wrote so far, read or not.
    QByteArray out()
    {
        // readAllStandardOutput drains what it returns, so the output is kept. Repeated calls
        // inside QTRY therefore see everything written so far.
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    // Unlike out(), this drains: a second call returns only newer output.
    QByteArray err() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_out;
};

} // namespace

// Scripts without a display over a real pseudo-terminal pair: the shipped
// simulator answers the shipped poller and checker, each run by the program.
class TestScriptRun : public QObject
{
    Q_OBJECT

private slots:
    void simulatorAnswersPollerAndChecker()
    {
        PtyPair pty;
        QVERIFY(pty.waitReady());
        ScriptProcess simulator({example("simulator.lua"), u"--serial"_s, pty.peerLink()});
        // The peer link is resolved to the device it points to before waiting for the simulator to
        // hold it.
        QVERIFY(WaitHolding(simulator.pid(), QFileInfo(pty.peerLink()).symLinkTarget()));

        ScriptProcess check({example("check.lua"), u"--serial"_s, u"COM5"_s});
        QCOMPARE(check.waitExit(), 0);
        QCOMPARE(check.out(), QByteArray("ok\n"));

        QTemporaryDir dir;
        const QString recording = dir.filePath(u"poll.xml"_s);
        // "--" ends the program's options; "2" goes to the script.
        ScriptProcess poll({example("poll.lua"), u"--serial"_s, u"COM5"_s, u"--record"_s, recording,
                            u"--"_s, u"2"_s});
        QCOMPARE(poll.waitExit(), 0);
        const QList<QByteArray> lines = poll.out().trimmed().split('\n');
        // The poll's output must have ten lines. The first is numbered 1 and ends in " ms", and
        // the second reads "2\ttimeout".
        QCOMPARE(lines.size(), 10);
        QVERIFY2(lines[0].startsWith("1\t") && lines[0].endsWith(" ms"), lines[0].constData());
        QCOMPARE(lines[1], QByteArray("2\ttimeout"));
        // The recording holds what was sent and what came.
        QFile file(recording);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        // At least ten sends and two replies must be recorded.
        QVERIFY(xml.count("direction=\"Tx\"") >= 10);
        QVERIFY(xml.count("direction=\"Rx\"") >= 2);

        simulator.signal(SIGTERM);
        // 143 = 128 + SIGTERM (15).
        QCOMPARE(simulator.waitExit(), 143);
    }

    void exitCodes_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("its own") << QByteArray("tarvel.exit(42)") << 42 << QByteArray();
        QTest::newRow("an error, with its line")
            << QByteArray("\nerror('bad')") << 1 << QByteArray("script.lua:2: bad");
        // An empty expected error matches any stderr, since every QByteArray contains an empty
        // one.
        QTest::newRow("the end") << QByteArray("tarvel.log('done')") << 0 << QByteArray();
    }
    void exitCodes()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, error);
        PtyPair pty;
        // The pair is made before the run, as in the other tests that pass COM5.
        QVERIFY(pty.waitReady());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"script.lua"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        ScriptProcess run({path, u"--serial"_s, u"COM5"_s});
        QCOMPARE(run.waitExit(), exitCode);
        QVERIFY2(run.err().contains(error), error.constData());
    }

    // Bad arguments are 2; SIGTERM in the middle of an expect is 143.
    void badArgumentsAndSignals()
    {
        // Without --serial the arguments are bad, so the exit is 2. The temporary ScriptProcess
        // dies at the end of this statement.
        QCOMPARE(ScriptProcess({example("check.lua")}).waitExit(), 2);
        PtyPair pty;
        QVERIFY(pty.waitReady());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"wait.lua"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script logs, then blocks in expect with a wait of 60000, far longer than the test
        // waits.
        file.write("tarvel.log('waiting')\ntarvel.expect({adr = 9}, 60000)\n");
        file.close();
        ScriptProcess run({path, u"--serial"_s, u"COM5"_s});
        // SIGTERM is sent only after "waiting" appears, so it lands during the expect.
        QTRY_VERIFY_WITH_TIMEOUT(run.out().contains("waiting"), 10000);
        run.signal(SIGTERM);
        QCOMPARE(run.waitExit(), 143);
    }
};

QTEST_GUILESS_MAIN(TestScriptRun)
#include "tst_scriptrun.moc"
