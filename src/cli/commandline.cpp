/*
 * Turns the program's arguments into a CommandLine. Window-system options are removed first,
 * QCommandLineParser parses the rest, and ParseCommandLine then picks one action in a fixed order:
 * help, version, inject, run, stats, convert, then record or the window. Each refusal becomes a
 * CommandLine with Action::Fail and its reason rather than an exit. The --record and --run paths
 * share readLink, which reads --serial or --tcp and the line settings. EnterWorkingFolder later
 * changes into the chosen folder, and PrintLine writes a message line.
 */
#include "commandline.h"

#include "link/portmapping.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

// Options the application object takes for the window system, with the
// ones that take a value.
const QStringList &windowSystemOptions()
{
    // Each of these is treated as taking a value, given either after '=' or as the next argument.
    static const QStringList options{u"-platform"_s,        u"-platformpluginpath"_s,
                                     u"-platformtheme"_s,   u"-plugin"_s,
                                     u"-display"_s,         u"-geometry"_s,
                                     u"-qwindowgeometry"_s, u"-qwindowtitle"_s,
                                     u"-qwindowicon"_s,     u"-style"_s,
                                     u"-stylesheet"_s,      u"-session"_s};
    return options;
}

QStringList withoutWindowSystemOptions(const QStringList &arguments)
{
    QStringList kept;
    // The first argument, the program's path, is kept because parse() treats the first element as
    // the program name.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The name is the text before '=', so "-style=fusion" matches "-style" and is dropped
        // alone, while "-style fusion" drops both arguments. A trailing name with no value moves i
        // past the end, and the loop stops.
        const QString name = argument.section(u'=', 0, 0);
        if (windowSystemOptions().contains(name)) {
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

// The usage line names the program as it was started; a user needs only
// its name, not the folder it was built or installed in.
QString withProgramName(QString helpText)
{
    const QStringList started = QCoreApplication::arguments();
    // Replaces the first occurrence of the started path with its file name, e.g.
    // "/opt/tarvel/bin/tarvel-terminal" with "tarvel-terminal".
    if (!started.isEmpty() && !started.constFirst().isEmpty())
        helpText.replace(helpText.indexOf(started.constFirst()), started.constFirst().size(),
                         QFileInfo(started.constFirst()).fileName());
    return helpText;
}

CommandLine failure(const QString &reason)
{
    // Every other field keeps its default, so a failure carries only the action and the reason.
    CommandLine commandLine;
    commandLine.action = CommandLine::Action::Fail;
    commandLine.error = reason;
    return commandLine;
}

// The recorder's options, apart from the window's.
struct RecorderOptions
{
    QCommandLineOption record{u"record"_s,
                              u"Record the link's datagrams to <file> without a window, until "
                              u"SIGINT or SIGTERM; needs --serial or --tcp. Exit codes: 0 "
                              u"stopped, 2 bad arguments, 3 the file cannot be created, 4 "
                              u"writing the file failed (e.g. a full disk)."_s,
                              u"file"_s};
    QCommandLineOption serial{
        u"serial"_s,
        u"With --record: the serial port, as COM<n>, a number or a "
        u"device path (given a port number in the mapping folder when it has none)."_s,
        u"port"_s};
    QCommandLineOption tcp{u"tcp"_s, u"With --record: the TCP device to connect to."_s,
                           u"address:port"_s};
    // With a default, the parser returns "9600" when --baud is absent while isSet() stays false.
    // This lets readLink reject only the serial options actually typed with --tcp.
    QCommandLineOption baud{u"baud"_s, u"With --serial: the baud rate (9600)."_s, u"rate"_s,
                            u"9600"_s};
    QCommandLineOption dataBits{u"data-bits"_s, u"With --serial: 5 to 8 (8)."_s, u"bits"_s, u"8"_s};
    QCommandLineOption parity{u"parity"_s,
                              u"With --serial: none, even, odd, mark or space (none)."_s,
                              u"parity"_s, u"none"_s};
    QCommandLineOption stopBits{u"stop-bits"_s, u"With --serial: 1, 1.5 or 2 (1)."_s, u"bits"_s,
                                u"1"_s};
    QCommandLineOption flow{u"flow"_s, u"With --serial: none, xonxoff or rtscts (none)."_s,
                            u"control"_s, u"none"_s};
    QCommandLineOption sizeLimit{
        u"size-limit"_s,
        u"With --record: rotate the file once it would pass <MB> megabytes: it is renamed "
        u"<name>.<n>.xml with the next free number and <file> begun anew."_s,
        u"MB"_s};

    // Includes the serial-only options, so ParseCommandLine refuses any of them given without
    // --record.
    [[nodiscard]] QList<QCommandLineOption> all() const
    {
        return {record, serial, tcp, baud, dataBits, parity, stopBits, flow, sizeLimit};
    }
    [[nodiscard]] QList<QCommandLineOption> serialOnly() const
    {
        return {baud, dataBits, parity, stopBits, flow};
    }
};

// The port number named as COM<n> or <n>, 0 for one out of range; nothing
// when the text names no number.
std::optional<int> namedPortNumber(const QString &text)
{
    bool ok = false;
    // "COM3", "com3" and "3" all give 3. "/dev/ttyS0" converts to no number and gives nothing,
    // leaving it to be read as a device path.
    const int number =
        (text.startsWith(u"COM"_s, Qt::CaseInsensitive) ? text.mid(3) : text).toInt(&ok);
    if (!ok)
        return std::nullopt;
    // A number outside FirstPortNumber to LastPortNumber gives 0, which readSerialSettings
    // refuses.
    return number >= FirstPortNumber && number <= LastPortNumber ? number : 0;
}

// Why a device path got no port number.
QString mappingFailure(const DevicePortNumber &result)
{
    // Only the lack of a free number is worded here; any other failure passes on the mapping's own
    // error text.
    if (result.failure == DevicePortNumber::Failure::NoFreeNumber)
        return u"the numbers %1 to %2 all have entries in %3"_s.arg(FirstAssignedPortNumber)
            .arg(LastPortNumber)
            .arg(PortMappingFolder());
    return result.error;
}

// The port number of a device path, as the connection dialog gives it: a
// path no number leads to yet gets one in the mapping folder. Returns the
// reason when it cannot.
QString mapDevicePath(const QString &path, int &number)
{
    const DevicePortNumber result = PortNumberForDevice(path);
    // The number is stored even when it is 0, so on failure the caller's comNumber is left at 0.
    number = result.number;
    if (number != 0)
        return {};
    return u"--serial: '%1' cannot have a port number: %2."_s.arg(path, mappingFailure(result));
}

// A value from a fixed list of words, or nothing.
template <typename Value>
std::optional<Value> oneOf(const QString &text,
                           std::initializer_list<std::pair<QStringView, Value>> words)
{
    // The first word that matches regardless of case wins, so "EVEN" gives Parity::Even.
    for (const auto &[word, value] : words)
        if (text.compare(word, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Reads the line settings; returns the reason when one is not taken.
QString readSerialSettings(const QCommandLineParser &parser, const RecorderOptions &options,
                           Connection::ConnectionSettings &settings)
{
    using namespace Connection;
    settings.kind = Kind::Serial;
    const QString port = parser.value(options.serial);
    const std::optional<int> named = namedPortNumber(port);
    // A named number must be in range. Text naming no number must contain '/' to pass as a device
    // path, so "ttyS0" and "COM0" are both refused.
    if (named ? *named == 0 : !port.contains(u'/'))
        return u"--serial: '%1' is not COM1 to COM%2 nor a device path that can have a port number."_s
            .arg(port)
            .arg(LastPortNumber);
    bool ok = false;
    const int baudRate = parser.value(options.baud).toInt(&ok);
    // Only a positive whole number is required here.
    if (!ok || baudRate <= 0)
        return u"--baud: '%1' is not a baud rate."_s.arg(parser.value(options.baud));
    settings.baudRate = baudRate;
    // Text that is no number fails through ok, so "eight" and "9" are both refused by the next
    // check.
    settings.dataBits = parser.value(options.dataBits).toInt(&ok);
    if (!ok || settings.dataBits < 5 || settings.dataBits > 8)
        return u"--data-bits: '%1' is not 5 to 8."_s.arg(parser.value(options.dataBits));
    const auto parity = oneOf<Parity>(parser.value(options.parity), {{u"none", Parity::None},
                                                                     {u"even", Parity::Even},
                                                                     {u"odd", Parity::Odd},
                                                                     {u"mark", Parity::Mark},
                                                                     {u"space", Parity::Space}});
    const auto stopBits = oneOf<StopBits>(
        parser.value(options.stopBits),
        {{u"1", StopBits::One}, {u"1.5", StopBits::OneAndHalf}, {u"2", StopBits::Two}});
    const auto flow =
        oneOf<FlowControl>(parser.value(options.flow), {{u"none", FlowControl::None},
                                                        {u"xonxoff", FlowControl::XonXoff},
                                                        {u"rtscts", FlowControl::RtsCts}});
    // All three are parsed before any is reported; the first wrong one, in the order parity, stop
    // bits, flow, is the one named.
    if (!parity)
        return u"--parity: '%1' is not none, even, odd, mark or space."_s.arg(
            parser.value(options.parity));
    if (!stopBits)
        return u"--stop-bits: '%1' is not 1, 1.5 or 2."_s.arg(parser.value(options.stopBits));
    if (!flow)
        return u"--flow: '%1' is not none, xonxoff or rtscts."_s.arg(parser.value(options.flow));
    settings.parity = *parity;
    settings.stopBits = *stopBits;
    settings.flowControl = *flow;
    // Last: a device path is written into the mapping folder only for a
    // command line that is taken.
    if (named) {
        // A named number is used as given, and the mapping folder is not touched.
        settings.comNumber = *named;
        return {};
    }
    return mapDevicePath(port, settings.comNumber);
}

QString readTcpSettings(const QString &text, Connection::ConnectionSettings &settings)
{
    settings.kind = Connection::Kind::Tcp;
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    // The fields are written before the check, so on failure they hold the rejected values.
    settings.address = text.left(colon);
    const int port = text.mid(colon + 1).toInt(&ok);
    settings.tcpPort = port;
    QHostAddress address;
    // setAddress() accepts only a literal address, so host names are refused, and the protocol
    // test refuses IPv6.
    if (colon < 0 || !ok || port < 1 || port > 65535 || !address.setAddress(settings.address) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return u"--tcp: '%1' is not a numeric IPv4 address and a port."_s.arg(text);
    return {};
}

// The link of --serial or --tcp and the line settings; the reason when they
// are not one, after `what` ("--record needs ...").
QString readLink(const QCommandLineParser &parser, const RecorderOptions &options,
                 Connection::ConnectionSettings &link, const QString &what)
{
    // Equal means both or neither were given; exactly one must be.
    if (parser.isSet(options.serial) == parser.isSet(options.tcp))
        return what + u" needs either --serial or --tcp."_s;
    if (parser.isSet(options.tcp)) {
        // Only options typed on the command line count, because the serial defaults leave isSet()
        // false.
        for (const QCommandLineOption &option : options.serialOnly())
            if (parser.isSet(option))
                return u"--%1 goes with --serial only."_s.arg(option.names().constFirst());
        return readTcpSettings(parser.value(options.tcp), link);
    }
    return readSerialSettings(parser, options, link);
}

// The recorder's command line, or the reason it is not one.
CommandLine recorderCommandLine(const QCommandLineParser &parser, const RecorderOptions &options)
{
    CommandLine commandLine;
    commandLine.action = CommandLine::Action::Record;
    RecorderSettings &settings = commandLine.recorder;
    settings.fileName = parser.value(options.record);
    settings.form = CaptureFormOf(settings.fileName);
    if (parser.isSet(options.sizeLimit)) {
        bool ok = false;
        const qint64 megabytes = parser.value(options.sizeLimit).toLongLong(&ok);
        if (!ok || megabytes <= 0)
            return failure(u"--size-limit: '%1' is not a number of megabytes."_s.arg(
                parser.value(options.sizeLimit)));
        // Megabytes are binary: --size-limit 5 gives 5 * 1024 * 1024 = 5242880 bytes. When the
        // option is absent, sizeLimit keeps its default.
        settings.sizeLimit = megabytes * 1024 * 1024;
    }
    const QString error = readLink(parser, options, settings.link, u"--record"_s);
    return error.isEmpty() ? commandLine : failure(error);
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
    const QCommandLineOption convert(
        u"convert"_s,
        u"Convert the capture file IN to OUT and exit, each an XML data file (.xml) or a pcapng "
        u"file for Wireshark (.pcapng), told by its extension: --convert IN OUT. Exit codes: 0 "
        u"converted, 2 bad arguments, 3 IN cannot be read or OUT cannot be written."_s,
        u"IN"_s);
    const QCommandLineOption stats(
        u"stats"_s,
        u"Print the statistics of the bus in the capture file <file> (XML or pcapng) device by "
        u"device, and exit. Exit codes: 0, 2 bad arguments, 3 the file cannot be read."_s,
        u"file"_s);
    const QCommandLineOption timeout(
        u"timeout-ms"_s,
        u"With --stats: how long a request waits for its answer, in milliseconds (1000)."_s,
        u"ms"_s, u"1000"_s);
    const QCommandLineOption json(u"json"_s, u"With --stats: print JSON."_s);
    const QCommandLineOption run(
        u"run"_s,
        u"Run the Lua script <script> on the link of --serial or --tcp without a window, "
        u"recording to the file of --record when given; the script's arguments follow \"--\". "
        u"Exit codes: the script's own, 1 a script error, 2 bad arguments, 5 the link did not "
        u"open within 10 s, 130 or 143 stopped by SIGINT or SIGTERM."_s,
        u"script"_s);
    parser.addOptions({help, version, directory, launcher, inject, screenshot, convert, stats,
                       timeout, json, run});
    const RecorderOptions recorderOptions;
    parser.addOptions(recorderOptions.all());
    parser.addPositionalArgument(
        u"HEX|OUT"_s, u"The bytes for --inject, in hexadecimal; the file --convert writes."_s,
        u"[HEX|OUT]"_s);

    // Uses parse() rather than process(), so an unknown option or a missing value comes back as a
    // Fail with the parser's own text instead of ending the program.
    if (!parser.parse(withoutWindowSystemOptions(arguments)))
        return failure(parser.errorText());
    CommandLine commandLine;
    // Help is checked first, so it is shown even when other options would be refused.
    if (parser.isSet(help)) {
        commandLine.action = CommandLine::Action::ShowHelp;
        commandLine.helpText = withProgramName(parser.helpText());
        return commandLine;
    }
    if (parser.isSet(version)) {
        commandLine.action = CommandLine::Action::ShowVersion;
        return commandLine;
    }
    const QStringList positional = parser.positionalArguments();
    // The option's value (rx or tx) goes first, then the hex text if one was given; zero or one
    // positional argument is accepted here.
    if (parser.isSet(inject)) {
        if (positional.size() > 1)
            return failure(u"--inject takes one hex text."_s);
        commandLine.action = CommandLine::Action::Inject;
        commandLine.injectArguments = QStringList{parser.value(inject)} + positional;
        return commandLine;
    }
    // The positionals become the script's arguments. --record is optional here, and its file name
    // is empty when absent. Only --directory is taken, not --launcher, and the checks below for
    // --timeout-ms, --json and --screenshot are not reached on this path.
    if (parser.isSet(run)) {
        commandLine.action = CommandLine::Action::Script;
        commandLine.scriptFile = parser.value(run);
        commandLine.scriptArguments = positional;
        RecorderSettings &settings = commandLine.recorder;
        settings.fileName = parser.value(recorderOptions.record);
        settings.form = CaptureFormOf(settings.fileName);
        const QString error = readLink(parser, recorderOptions, settings.link, u"--run"_s);
        if (!error.isEmpty())
            return failure(error);
        commandLine.directory = parser.value(directory);
        return commandLine;
    }
    if (parser.isSet(stats)) {
        bool ok = false;
        // The option has the default 1000, so an absent --timeout-ms gives 1000 ms; 0 is accepted
        // and a negative number refused.
        commandLine.statsTimeoutMs = parser.value(timeout).toLongLong(&ok);
        if (!ok || commandLine.statsTimeoutMs < 0)
            return failure(u"--timeout-ms: '%1' is not a number of milliseconds."_s.arg(
                parser.value(timeout)));
        if (!positional.isEmpty())
            return failure(u"Unexpected argument '%1'."_s.arg(positional.first()));
        commandLine.action = CommandLine::Action::Stats;
        commandLine.statsFile = parser.value(stats);
        commandLine.statsJson = parser.isSet(json);
        return commandLine;
    }
    // Reached by every action not handled above, so --timeout-ms or --json typed without --stats
    // is refused here; their defaults alone do not count.
    for (const QCommandLineOption &option : {timeout, json})
        if (parser.isSet(option))
            return failure(u"--%1 goes with --stats only."_s.arg(option.names().constFirst()));
    if (parser.isSet(convert)) {
        // IN is the option's value and OUT the one positional, so exactly one positional is
        // needed.
        if (positional.size() != 1)
            return failure(u"--convert takes two files: --convert IN OUT."_s);
        commandLine.action = CommandLine::Action::Convert;
        commandLine.convertFiles = {parser.value(convert), positional.first()};
        return commandLine;
    }
    // From here on, for recording and for the window, no positional argument is taken.
    if (!positional.isEmpty())
        return failure(u"Unexpected argument '%1'."_s.arg(positional.first()));
    if (parser.isSet(directory) && parser.isSet(launcher))
        return failure(u"--directory and --launcher exclude each other."_s);
    if (parser.isSet(recorderOptions.record)) {
        if (parser.isSet(screenshot))
            return failure(u"--screenshot does not go with --record."_s);
        // Replaces commandLine wholly; the folder settings are filled in afterwards.
        commandLine = recorderCommandLine(parser, recorderOptions);
        if (commandLine.action == CommandLine::Action::Fail)
            return commandLine;
    } else {
        // Without --record, any recorder option, including the serial line settings, is refused,
        // so a stray --baud is not silently ignored.
        for (const QCommandLineOption &option : recorderOptions.all())
            if (parser.isSet(option))
                return failure(u"--%1 goes with --record only."_s.arg(option.names().constFirst()));
        // Empty when --screenshot is not given.
        commandLine.screenshot = parser.value(screenshot);
    }
    // The recorder works in the folder too: its file may be named relative
    // to it.
    commandLine.directory = parser.value(directory);
    commandLine.launcher = parser.isSet(launcher);
    return commandLine;
}

QString LauncherFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/tarvel-terminal"_s;
}

QString EnterWorkingFolder(const CommandLine &commandLine)
{
    // --launcher wins over any --directory.
    QString folder = commandLine.directory;
    if (commandLine.launcher) {
        folder = LauncherFolder();
        // mkpath() also creates missing parent folders and succeeds when the folder already
        // exists.
        if (!QDir().mkpath(folder))
            return u"Cannot create the folder %1."_s.arg(folder);
    }
    // With no folder asked for, the current directory stays; an empty result means success, as for
    // every return here.
    if (folder.isEmpty())
        return {};
    // Checked before the change so that a missing folder and a refused change give different
    // reasons.
    if (!QFileInfo(folder).isDir())
        return u"Cannot work in %1: there is no such folder."_s.arg(folder);
    if (!QDir::setCurrent(folder))
        return u"Cannot work in %1: no access."_s.arg(folder);
    return {};
}

void PrintLine(FILE *stream, const QString &text)
{
    // toLocal8Bit() gives the bytes in the locale's encoding for the console; the newline is
    // written separately.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}
