#include "cli/captureconversion.h"
#include "cli/commandline.h"
#include "cli/recorderrun.h"
#include "cli/scriptrun.h"
#include "cli/statisticscommand.h"
#include "core/apperror.h"
#include "core/appversion.h"
#include "link/injectioncommand.h"
#include "link/injectionserver.h"
#include "mainwindow.h"
#include "session/stopsignals.h"
#include "session/tapserver.h"
#include "session/terminalsession.h"
#include "startupwarning.h"
#include "tarvelapplication.h"
#include "ui/common/messagebox.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

CommandLine readCommandLine(int argc, char *argv[])
{
    // Help, version and injection need no display: the command line is
    // read before any window system is touched.
    QCoreApplication app(argc, argv);
    return ParseCommandLine(QCoreApplication::arguments());
}

int runWindow(int argc, char *argv[], const CommandLine &commandLine)
{
    TarvelApplication app(argc, argv);
    // Logging out of the desktop ends the program with SIGHUP or SIGTERM;
    // caught from the start, before the working folder is claimed.
    TStopSignals stopSignals(nullptr, true);
    TfMainTarvelTerm window;
    // Closed as from the menu (settings saved, recording closed, the folder's
    // lock let go), also from under an open dialog, whose loop ends too.
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &window, [&window] {
        window.close();
        QCoreApplication::exit(0);
    });
    const bool injectable = window.session().StartInjectionServer(TInjectionServer::defaultPath());
    // Wireshark's live capture of this window; without it (another window
    // is tapped) the window works on.
    TTapServer tap;
    tap.listen();
    QObject::connect(&window.session(), &TTerminalSession::datagramsArrived, &tap,
                     &TTapServer::Append);
    window.show();
    if (!commandLine.screenshot.isEmpty()) {
        QTimer::singleShot(1000, &window, [&] {
            window.grab().save(commandLine.screenshot);
            window.close();
        });
    } else if (const QString warning = StartupWarning(window.session(), injectable);
               !warning.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, warning] { ShowMessage(&window, warning); });
    }
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine = readCommandLine(argc, argv);
    switch (commandLine.action) {
    case CommandLine::Action::Fail:
        PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + commandLine.error);
        return ExitBadArguments;
    case CommandLine::Action::ShowHelp:
        std::fputs(commandLine.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        PrintLine(stdout, QStringLiteral("tarvel-terminal ") + GetAppVersion());
        return 0;
    case CommandLine::Action::Inject: {
        QCoreApplication app(argc, argv);
        return RunInjectCommand(commandLine.injectArguments);
    }
    case CommandLine::Action::Convert: {
        QCoreApplication app(argc, argv);
        return ConvertCaptureFile(commandLine.convertFiles.at(0), commandLine.convertFiles.at(1),
                                  stderr);
    }
    case CommandLine::Action::Stats: {
        QCoreApplication app(argc, argv);
        return RunStatisticsCommand(commandLine.statsFile, commandLine.statsTimeoutMs,
                                    commandLine.statsJson, stdout, stderr);
    }
    case CommandLine::Action::Script:
        if (const QString error = EnterWorkingFolder(commandLine); !error.isEmpty()) {
            PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + error);
            return ExitBadArguments;
        }
        return RunScriptCommand(argc, argv, commandLine);
    case CommandLine::Action::Record:
        // Handed over before the working folder is entered, so that the
        // recorder's program reads a relative -C as it was meant.
        ExecRecorderProgram(argv);
        break;
    case CommandLine::Action::Run:
        break;
    }
    if (const QString error = EnterWorkingFolder(commandLine); !error.isEmpty()) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + error);
        return ExitBadArguments;
    }
    if (commandLine.action == CommandLine::Action::Record)
        return RunRecorder(argc, argv, commandLine);
    return runWindow(argc, argv, commandLine);
}
