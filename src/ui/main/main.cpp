#include "commandline.h"
#include "core/apperror.h"
#include "core/appversion.h"
#include "link/injectioncommand.h"
#include "link/injectionserver.h"
#include "mainwindow.h"
#include "session/headlessrecorder.h"
#include "session/stopsignals.h"
#include "startupwarning.h"
#include "tarvelapplication.h"
#include "ui/common/messagebox.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void printLine(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

CommandLine readCommandLine(int argc, char *argv[])
{
    // Help, version and injection need no display: the command line is
    // read before any window system is touched.
    QCoreApplication app(argc, argv);
    return ParseCommandLine(QCoreApplication::arguments());
}

// The recorder without a window: a core application only, so that no
// display is needed.
int runRecorder(int argc, char *argv[], const CommandLine &commandLine)
{
    QCoreApplication app(argc, argv);
    THeadlessRecorder recorder(commandLine.recorder, stderr);
    const TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &recorder,
                     &THeadlessRecorder::Stop);
    QObject::connect(&recorder, &THeadlessRecorder::finished, &app,
                     [](int exitCode, const QString &reason) {
                         if (!reason.isEmpty())
                             printLine(stderr, QStringLiteral("tarvel-terminal: ") + reason);
                         QCoreApplication::exit(exitCode);
                     });
    try {
        recorder.Start();
    } catch (const AppError &error) {
        printLine(stderr, QStringLiteral("tarvel-terminal: ") + error.message());
        return THeadlessRecorder::CannotCreateFile;
    }
    return app.exec();
}

int runWindow(int argc, char *argv[], const CommandLine &commandLine)
{
    TarvelApplication app(argc, argv);
    TfMainTarvelTerm window;
    const bool injectable = window.session().StartInjectionServer(TInjectionServer::defaultPath());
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
        printLine(stderr, QStringLiteral("tarvel-terminal: ") + commandLine.error);
        return ExitBadArguments;
    case CommandLine::Action::ShowHelp:
        std::fputs(commandLine.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        printLine(stdout, QStringLiteral("tarvel-terminal ") + GetAppVersion());
        return 0;
    case CommandLine::Action::Inject: {
        QCoreApplication app(argc, argv);
        return RunInjectCommand(commandLine.injectArguments);
    }
    case CommandLine::Action::Record:
    case CommandLine::Action::Run:
        break;
    }
    if (const QString error = EnterWorkingFolder(commandLine); !error.isEmpty()) {
        printLine(stderr, QStringLiteral("tarvel-terminal: ") + error);
        return ExitBadArguments;
    }
    if (commandLine.action == CommandLine::Action::Record)
        return runRecorder(argc, argv, commandLine);
    return runWindow(argc, argv, commandLine);
}
