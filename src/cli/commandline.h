#pragma once

#include "link/injectioncommand.h"
#include "session/recordersettings.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// What the program's command line asks for. One parser knows every option,
// so that --help lists them all.
struct CommandLine
{
    enum class Action
    {
        Run,
        ShowHelp,
        ShowVersion,
        Inject,
        Record,
        Convert,
        Stats,
        Script,
        Fail
    };
    Action action = Action::Run;
    // Fail: the one-line reason.
    QString error;
    // ShowHelp: the whole text.
    QString helpText;
    // Inject: the direction and, when given, the hex text.
    QStringList injectArguments;
    // The working folder asked for with -C; empty to stay where started.
    QString directory;
    // Started from the desktop launcher: work in the user's folder for the program.
    bool launcher = false;
    // Save a picture of the main window to this file, then quit.
    QString screenshot;
    // Convert: the file to read and the file to write.
    QStringList convertFiles;
    // Script: the script, its arguments; the link and the recording, when
    // wanted, in `recorder`.
    QString scriptFile;
    QStringList scriptArguments;
    // Stats: the file, the answer timeout and the form.
    QString statsFile;
    qint64 statsTimeoutMs = 1000;
    bool statsJson = false;
    // Record: the file and the link, from --record and its companions.
    RecorderSettings recorder;
};

// The exit code for arguments the program does not take (as for --inject's).
constexpr int ExitBadArguments = InjectUsageError;

// Parses the arguments, the program's name first. Qt's own options for
// the window system (-platform, -display, -style ...) are left to the
// application object. Needs a QCoreApplication for the help text.
[[nodiscard]] CommandLine ParseCommandLine(const QStringList &arguments);

// The folder the launcher starts the program in: $XDG_CONFIG_HOME/tarvel-terminal.
[[nodiscard]] QString LauncherFolder();

// Makes the folder the command line asks for the working folder, creating
// the launcher's folder when missing. Returns a one-line reason when it
// cannot, else an empty string.
[[nodiscard]] QString EnterWorkingFolder(const CommandLine &commandLine);

// Writes a line of text to a standard stream, in the locale's encoding.
void PrintLine(FILE *stream, const QString &text);
