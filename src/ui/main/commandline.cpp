/*
 * Turns the program's argument list into a CommandLine value that says what to do: fail, show
 * help, show the version, inject bytes into a running program, or run with an optional working
 * folder and screenshot file. ParseCommandLine first drops the options the application object
 * takes for the window system, then parses the rest with QCommandLineParser. Help and version are
 * answered before any other check. EnterWorkingFolder is called with the result afterwards: it
 * makes the launcher folder when asked and moves the process into the chosen folder, returning an
 * error text or an empty string.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

// Options the application object takes for the window system, with the
// ones that take a value.
const QStringList &windowSystemOptions()
{
    // The list is built on the first call and kept for the program's life. Every name in it is
    // treated as taking a value.
    static const QStringList options{u"-platform"_s,        u"-platformpluginpath"_s,
                                     u"-platformtheme"_s,   u"-plugin"_s,
                                     u"-display"_s,         u"-geometry"_s,
                                     u"-qwindowgeometry"_s, u"-qwindowtitle"_s,
                                     u"-qwindowicon"_s,     u"-style"_s,
                                     u"-stylesheet"_s,      u"-session"_s};
    return options;
}

// Without this, QCommandLineParser would reject these options as unknown. Each listed option is
// dropped together with its value, whether the value is joined by '=' or given as the next
// argument: {"prog", "-platform", "offscreen", "-C", "d"} keeps {"prog", "-C", "d"}, and
// "-style=fusion" is dropped alone.
QStringList withoutWindowSystemOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The part before the first '=', or the whole argument when it has none.
        const QString name = argument.section(u'=', 0, 0);
        if (windowSystemOptions().contains(name)) {
            // With no '=', the value is the next argument and is skipped too; when the option is
            // the last argument, the extra step just ends the loop.
            if (!argument.contains(u'='))
                ++i;
            continue;
        }
        // These two take no value, so only the argument itself is dropped.
        if (argument == u"-reverse" || argument == u"-widgetcount")
            continue;
        kept << argument;
    }
    return kept;
}

// Builds a result that makes the caller fail with the given reason; every other field keeps its
// default.
CommandLine failure(const QString &reason)
{
    CommandLine commandLine;
    commandLine.action = CommandLine::Action::Fail;
    commandLine.error = reason;
    return commandLine;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A terminal for devices that speak the Tarvel protocol over a serial port or TCP."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version(u"version"_s, u"Show the version and exit."_s);
    const QCommandLineOption directory(
        {u"C"_s, u"directory"_s}, u"Work in <dir>: config.xml is read from and written to it."_s,
        u"dir"_s);
    const QCommandLineOption launcher(
        u"launcher"_s,
        u"Work in the user's folder for the program, $XDG_CONFIG_HOME/tarvel-terminal, as "
        u"when started from the desktop launcher."_s);
    const QCommandLineOption inject(
        u"inject"_s,
        u"Hand the bytes of the hex text HEX to the running program's log as received (rx) or "
        u"sent (tx) and exit: 0 delivered, 1 no running program answered, 2 bad arguments."_s,
        u"rx|tx"_s);
    const QCommandLineOption screenshot(
        u"screenshot"_s,
        u"Save a picture of the main window to <file> once it is shown, then quit."_s, u"file"_s);
    parser.addOptions({help, version, directory, launcher, inject, screenshot});
    parser.addPositionalArgument(u"HEX"_s, u"The bytes for --inject, in hexadecimal."_s,
                                 u"[HEX]"_s);

    // parse() returns false on an unknown option or a missing option value; errorText() names the
    // problem.
    if (!parser.parse(withoutWindowSystemOptions(arguments)))
        return failure(parser.errorText());
    CommandLine commandLine;
    // Help is checked first, so "-h --inject rx" shows the help and nothing else.
    if (parser.isSet(help)) {
        commandLine.action = CommandLine::Action::ShowHelp;
        commandLine.helpText = parser.helpText();
        return commandLine;
    }
    if (parser.isSet(version)) {
        commandLine.action = CommandLine::Action::ShowVersion;
        return commandLine;
    }
    const QStringList positional = parser.positionalArguments();
    // The option's value is the direction, and the hex text is the only allowed positional
    // argument, which may be absent. "--inject rx 0A0B" gives injectArguments {"rx", "0A0B"}.
    if (parser.isSet(inject)) {
        if (positional.size() > 1)
            return failure(u"--inject takes one hex text."_s);
        commandLine.action = CommandLine::Action::Inject;
        commandLine.injectArguments = QStringList{parser.value(inject)} + positional;
        return commandLine;
    }
    // A positional argument is accepted only with --inject.
    if (!positional.isEmpty())
        return failure(u"Unexpected argument '%1'."_s.arg(positional.first()));
    if (parser.isSet(directory) && parser.isSet(launcher))
        return failure(u"--directory and --launcher exclude each other."_s);
    // value() is empty when the option is not given, and EnterWorkingFolder takes an empty folder
    // as staying where the process started.
    commandLine.directory = parser.value(directory);
    commandLine.launcher = parser.isSet(launcher);
    commandLine.screenshot = parser.value(screenshot);
    return commandLine;
}

QString LauncherFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/tarvel-terminal"_s;
}

// --launcher takes the place of the directory; after ParseCommandLine the two cannot both be set.
QString EnterWorkingFolder(const CommandLine &commandLine)
{
    QString folder = commandLine.directory;
    if (commandLine.launcher) {
        folder = LauncherFolder();
        // mkpath also creates missing parents, and it succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            return u"Cannot create the folder %1."_s.arg(folder);
    }
    if (folder.isEmpty())
        return {};
    // Checked before setCurrent, so that a missing folder and a refused one get different
    // messages.
    if (!QFileInfo(folder).isDir())
        return u"Cannot work in %1: there is no such folder."_s.arg(folder);
    if (!QDir::setCurrent(folder))
        return u"Cannot work in %1: no access."_s.arg(folder);
    return {};
}
