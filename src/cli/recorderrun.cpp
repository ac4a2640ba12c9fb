/*
 * Runs the recorder on a core application only, or replaces the process with the separate recorder
 * program. ExecRecorderProgram works before any application object exists: it finds its folder
 * through /proc/self/exe and calls execv. RunRecorder creates the application, connects stop
 * signals to the recorder and the recorder's end to the event loop, then runs the loop.
 */
#include "recorderrun.h"

#include "cliinstalllayout_config.h"
#include "commandline.h"
#include "core/apperror.h"
#include "session/headlessrecorder.h"
#include "session/stopsignals.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// The folder of the running program, read before any application object exists.
std::string programFolder()
{
    std::string path(4096, '\0');
    // readlink does not add a terminator, so the text is cut to the length it returns. A failed or
    // empty read gives an empty folder, and no program is then tried.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return {};
    path.resize(std::size_t(length));
    // Keeps the text before the last slash: /usr/bin/x gives /usr/bin.
    return path.substr(0, path.rfind('/'));
}

} // namespace

void ExecRecorderProgram(char *argv[])
{
    const std::string folder = programFolder();
    if (folder.empty())
        return;
    // Beside the program in the build tree, in its own folder when installed.
    for (const std::string &candidate :
         {folder + "/" + RecorderProgramName,
          folder + "/" + RecorderFromProgram + "/" + RecorderProgramName}) {
        // execv returns only when it fails, so the loop tries the next candidate and, in the end,
        // returns to the caller.
        if (::access(candidate.c_str(), X_OK) == 0)
            ::execv(candidate.c_str(), argv);
    }
}

int RunRecorder(int argc, char *argv[], const CommandLine &commandLine, FILE *statusStream)
{
    QCoreApplication app(argc, argv);
    THeadlessRecorder recorder(commandLine.recorder, statusStream);
    const TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &recorder,
                     &THeadlessRecorder::Stop);
    QObject::connect(&recorder, &THeadlessRecorder::finished, &app,
                     [](int exitCode, const QString &reason) {
                         if (!reason.isEmpty())
                             PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + reason);
                         QCoreApplication::exit(exitCode);
                     });
    // When Start throws, the error is reported and CannotCreateFile is returned without running
    // the loop.
    try {
        recorder.Start();
    } catch (const AppError &error) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + error.message());
        return THeadlessRecorder::CannotCreateFile;
    }
    return app.exec();
}
