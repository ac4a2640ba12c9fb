/*
 * Runs a script against a link without a window. Datagrams from the session go to the script
 * engine and, when a file is named, to the capture recorder. The engine's sends go back to the
 * session, its output goes to standard output, and its end quits the event loop with its code. The
 * script starts only once, when the link is open, and a timer ends the run with
 * ScriptLinkNotOpenExit if that never happens.
 */
#include "scriptrun.h"

#include "capture/capturerecorder.h"
#include "commandline.h"
#include "core/apperror.h"
#include "link/connectionnode.h"
#include "script/scriptengine.h"
#include "session/headlessrecorder.h"
#include "session/stopsignals.h"
#include "session/terminalsession.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace {

// The exit code for a signal is this base plus the signal number, so SIGINT (2) gives 130.
constexpr int SignalExitBase = 128;

void say(FILE *stream, const QString &text)
{
    PrintLine(stream, text);
    // Flushed after every line, so a pipe reading the output gets each line at once.
    std::fflush(stream);
}

} // namespace

int RunScriptCommand(int argc, char *argv[], const CommandLine &commandLine)
{
    QCoreApplication app(argc, argv);
    TTerminalSession session;
    TScriptEngine engine;
    TCaptureRecorder recorder;
    const RecorderSettings &settings = commandLine.recorder;
    // The recorder is started and connected before the link is opened. A file that cannot be
    // created ends the run before anything is opened.
    if (!settings.fileName.isEmpty()) {
        try {
            recorder.Start(settings.fileName, 0, settings.form);
        } catch (const AppError &error) {
            say(stderr, QStringLiteral("tarvel-terminal: ") + error.message());
            return THeadlessRecorder::CannotCreateFile;
        }
        QObject::connect(&session, &TTerminalSession::datagramsArrived, &recorder,
                         qOverload<const DatagramBatch &>(&TCaptureRecorder::Append));
    }
    QObject::connect(&session, &TTerminalSession::datagramsArrived, &engine,
                     qOverload<const DatagramBatch &>(&TScriptEngine::deliver));
    QObject::connect(&engine, &TScriptEngine::sendRequested, &session,
                     [&session](const QByteArray &bytes) { session.SendData(bytes, false); });
    QObject::connect(&engine, &TScriptEngine::output, &app,
                     [](const QString &line) { say(stdout, line); });
    QObject::connect(&engine, &TScriptEngine::finished, &app,
                     [](int exitCode, const QString &error) {
                         if (!error.isEmpty())
                             say(stderr, error);
                         QCoreApplication::exit(exitCode);
                     });
    const TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &app, [&engine](int signalNumber) {
        const int code = SignalExitBase + signalNumber;
        // A running script is stopped with the code, so the run ends through its finished signal.
        // Before the script starts, the loop is quit directly.
        if (engine.isRunning())
            engine.stop(code);
        else
            QCoreApplication::exit(code);
    });

    // The script starts once its link is open.
    bool started = false;
    const auto startScript = [&] {
        // The script cannot start twice, even when several open signals arrive or the link is
        // already open right after OpenConnection.
        if (started)
            return;
        started = true;
        engine.start(commandLine.scriptFile, commandLine.scriptArguments);
    };
    QObject::connect(&session, &TTerminalSession::serialOpened, &app, startScript);
    QObject::connect(&session, &TTerminalSession::tcpConnected, &app, startScript);
    // The timer is never cancelled. It checks started instead, and once the script has begun it
    // does nothing.
    QTimer::singleShot(ScriptLinkWaitMs, &app, [&started] {
        if (started)
            return;
        say(stderr, QStringLiteral("tarvel-terminal: the link did not open within %1 s.")
                        .arg(ScriptLinkWaitMs / 1000));
        QCoreApplication::exit(ScriptLinkNotOpenExit);
    });
    // The link settings are written as a connection element into the session's configuration, and
    // OpenConnection opens from that element.
    pugi::xml_node node = session.config().root().append_child("connection");
    Connection::WriteConnection(node, settings.link);
    session.OpenConnection(node);
    // A link that is open as soon as OpenConnection returns starts the script here, without
    // waiting for a signal.
    if (session.isLinkOpen())
        startScript();

    const int exitCode = app.exec();
    // The engine and the recorder are stopped however the loop ended.
    engine.stop(exitCode);
    recorder.Stop();
    return exitCode;
}
