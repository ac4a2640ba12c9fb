/*
 * Runs Lua scripts through TScriptEngine and checks what they send, log and end with. runScript
 * writes the script to a temporary file and starts the engine with two arguments. Each send
 * request is answered at once: the bytes are recorded, echoed back as a sent datagram, then
 * followed by any replies as received ones. Output lines are collected, and the finished signal
 * supplies the exit code and error. The test slots cover waiting for answers, send notation, match
 * tables, handlers, errors and stopping.
 */
#include "capture/busframe.h"
#include "capture/datagram.h"
#include "core/frame97.h"
#include "script/scriptengine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Timestamp of each echoed sent datagram; replies get T0 + 1, so they come after the send that
// caused them.
const qint64 T0 = 1'797'110'043'517;

// Runs a script of the given text: what it sends is answered by `answer`
// (the datagrams given back as received), and the run's end is returned.
struct Run
{
    // Stays -1 when the script never finishes within the timeout.
    int exitCode = -1;
    QString error;
    QList<QByteArray> sent;
    QStringList output;
};

Run runScript(const QByteArray &text,
              const std::function<QList<QByteArray>(const QByteArray &sent)> &answer = {},
              const std::function<void(TScriptEngine &)> &meanwhile = {}, int timeoutMs = 10000)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"script.lua"_s);
    QFile file(path);
    // A script that cannot be written aborts the whole test run, since nothing after it would mean
    // anything.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        qFatal("cannot write the script");
    file.close();
    TScriptEngine engine;
    Run run;
    // Runs synchronously inside the script's send call, so every reply has reached the engine
    // before the script's next statement. The echo makes sent bytes matchable with dir='tx' or
    // 'any'.
    QObject::connect(&engine, &TScriptEngine::sendRequested, [&](const QByteArray &bytes) {
        run.sent << bytes;
        engine.deliver(Datagram{Direction::Tx, bytes, true, T0});
        if (answer) {
            for (const QByteArray &reply : answer(bytes))
                engine.deliver(Datagram{Direction::Rx, reply, true, T0 + 1});
        }
    });
    QObject::connect(&engine, &TScriptEngine::output,
                     [&run](const QString &line) { run.output << line; });
    QSignalSpy finished(&engine, &TScriptEngine::finished);
    // These arguments reach the script as arg[1] and arg[2], which sendingAndArguments logs.
    engine.start(path, {u"5"_s, u"x"_s});
    // Runs after the script has started but before the wait, so a test can act on a running
    // script, such as stopping it.
    if (meanwhile)
        meanwhile(engine);
    // On timeout the Run keeps exitCode -1 and an empty error, which fails any comparison with a
    // real result.
    if (!finished.wait(timeoutMs))
        return run;
    // The finished signal's first argument is the exit code and its second the error text.
    run.exitCode = finished.first().at(0).toInt();
    run.error = finished.first().at(1).toString();
    return run;
}

} // namespace

class TestScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    // A poll: the answer comes before the script waits for it, and is not
    // missed; the datagram table carries the frame's fields.
    void expectFindsAnAnswerThatCameFirst()
    {
        // Both replies arrive before expect is called. "noise\r" has no address and is passed
        // over; the echoed frame comes back received and matches adr=1. inst=0x23 is logged as 35,
        // and the two data bytes give #d.data = 2. A found table exits with 10.
        const Run run =
            runScript("tarvel.sendbytes(tarvel.frame{adr=1, sig=2, inst=0x23, data='\\1\\2'})\n"
                      "local d = tarvel.expect({adr = 1}, 2000)\n"
                      "tarvel.log(d.kind, d.adr, d.sig, d.inst, #d.data, d.valid, d.dir)\n"
                      "tarvel.exit(d and 10 or 20)\n",
                      [](const QByteArray &sent) {
                          return QList<QByteArray>{"noise\r", sent};
                      });
        QCOMPARE(run.error, QString());
        QCOMPARE(run.exitCode, 10);
        QCOMPARE(run.output, QStringList{u"frame\t1\t2\t35\t2\ttrue\trx"_s});
        QCOMPARE(run.sent.size(), 1);
        QCOMPARE(run.sent.first(), BusFrame(1, QByteArray::fromHex("0102")));
        QCOMPARE(ValidateFrame97(run.sent.first()), quint8(Frame97Ok));
    }

    // The notation, a line's CR, an 8-byte frame, and the script's
    // arguments.
    void sendingAndArguments()
    {
        const Run run = runScript("tarvel.send('AT{0Dh}')\n"
                                  "tarvel.sendline('B{41h}')\n"
                                  "tarvel.sendbytes(tarvel.frame{adr=7, sig=1})\n"
                                  "tarvel.log(#tarvel.bytes('{1}{2}{3}'), arg[1], arg[2])\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.sent.size(), 3);
        // '{0Dh}' puts a CR byte into the text. sendline adds a CR of its own, so 'B{41h}' goes
        // out as "BA\r".
        QCOMPARE(run.sent[0], QByteArray("AT\r"));
        QCOMPARE(run.sent[1], QByteArray("BA\r"));
        // A frame with no data has the minimum length.
        QCOMPARE(run.sent[2].size(), Frame97::MinimumLength);
        QCOMPARE(ValidateFrame97(run.sent[2]), quint8(Frame97Ok));
        // Logged values are joined by tabs: 3 bytes from '{1}{2}{3}', then the two arguments.
        QCOMPARE(run.output, QStringList{u"3\t5\tx"_s});
    }

    // What a match takes: the direction (rx by default), the kind, a
    // pattern on the text, raw bytes contained; an expect that finds none
    // returns nil after its timeout.
    void matching_data()
    {
        QTest::addColumn<QByteArray>("match");
        QTest::addColumn<bool>("found");
        QTest::newRow("received by default") << QByteArray("{}") << true;
        QTest::newRow("sent") << QByteArray("{dir='tx', kind='line'}") << true;
        QTest::newRow("any direction") << QByteArray("{dir='any', pattern='^AT'}") << true;
        // The Lua pattern '%+0%d%d' matches the start of the reply "+023.5C\r".
        QTest::newRow("pattern") << QByteArray("{pattern='%+0%d%d'}") << true;
        QTest::newRow("contains") << QByteArray("{contains='23.5'}") << true;
        QTest::newRow("kind and temperature") << QByteArray("{kind='thermometer'}") << true;
        QTest::newRow("address of no frame") << QByteArray("{adr=1}") << false;
        QTest::newRow("invalid only") << QByteArray("{valid=false}") << false;
    }
    void matching()
    {
        QFETCH(QByteArray, match);
        QFETCH(bool, found);
        // The match table's text is spliced into the script. The exit is 1 when expect found a
        // datagram, and 0 when it returned nil after 300 ms.
        const Run run =
            runScript("tarvel.send('AT{0Dh}')\n"
                      "local d = tarvel.expect(" +
                          match +
                          ", 300)\n"
                          "tarvel.exit(d and 1 or 0)\n",
                      [](const QByteArray &) { return QList<QByteArray>{"+023.5C\r"}; });
        QCOMPARE(run.error, QString());
        QCOMPARE(run.exitCode, found ? 1 : 0);
    }

    // Handlers run while the script sleeps; run() returns on tarvel.stop().
    void handlersRunWhileWaiting()
    {
        // Worked through: 'go' brings two readings during the sleep, so first = 2. 'more' brings
        // two more; the third calls stop, and run returns. The exit is 2 * 10 + 3 = 23, so the
        // fourth reading is not handled.
        const Run run = runScript("local n = 0\n"
                                  "tarvel.on({kind = 'thermometer'}, function(d)\n"
                                  "  n = n + 1\n"
                                  "  if n == 3 then tarvel.stop() end\n"
                                  "end)\n"
                                  "tarvel.send('go')\n"
                                  "tarvel.sleep(200)\n"
                                  "local first = n\n"
                                  "tarvel.send('more')\n"
                                  "tarvel.run()\n"
                                  "tarvel.exit(first * 10 + n)\n",
                                  [](const QByteArray &sent) {
                                      if (sent == "go")
                                          return QList<QByteArray>{"+001.0C\r", "+002.0C\r"};
                                      return QList<QByteArray>{"+003.0C\r", "+004.0C\r"};
                                  });
        QCOMPARE(run.error, QString());
        QCOMPARE(run.exitCode, 23);
    }

    // An error names the script's line; os.exit ends the script with its
    // code; an exit code out of range is an error.
    void errorsAndExits_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("error with its line")
            << QByteArray("local x = 1\nerror('boom')\n") << 1 << u"script.lua:2: boom"_s;
        QTest::newRow("a library call's error")
            << QByteArray("\n\ntarvel.frame{sig=1}\n") << 1
            << u"script.lua:3: tarvel.frame: 'adr' is missing"_s;
        QTest::newRow("os.exit") << QByteArray("os.exit(7)\n") << 7 << QString();
        QTest::newRow("exit out of range")
            << QByteArray("tarvel.exit(300)\n") << 1
            << u"script.lua:1: tarvel.exit: the code must be 0 to 255"_s;
        // Only the prefix is checked, as the parser's message text follows it.
        QTest::newRow("syntax") << QByteArray("if then\n") << 1 << u"script.lua:1:"_s;
    }
    void errorsAndExits()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const Run run = runScript(script);
        QCOMPARE(run.exitCode, exitCode);
        // An empty expected error requires none; otherwise the expected text need only be
        // contained in the actual one.
        QVERIFY2(error.isEmpty() ? run.error.isEmpty() : run.error.contains(error),
                 qPrintable(run.error));
    }

    // Stop ends a script in a loop without calls, and one that waits.
    void stopEndsBusyLoopsAndWaits_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("busy loop") << QByteArray("while true do end\n");
        QTest::newRow("waiting") << QByteArray("tarvel.expect({adr = 1}, 60000)\n");
    }
    void stopEndsBusyLoopsAndWaits()
    {
        QFETCH(QByteArray, script);
        // The 100 ms wait lets the script reach its loop or its wait. The code passed to stop then
        // becomes the exit code, with no error.
        const Run run = runScript(script, {}, [](TScriptEngine &engine) {
            QTest::qWait(100);
            engine.stop(143);
        });
        QCOMPARE(run.exitCode, 143);
        QCOMPARE(run.error, QString());
    }
};

QTEST_GUILESS_MAIN(TestScriptEngine)
#include "tst_scriptengine.moc"
