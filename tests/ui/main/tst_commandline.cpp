/*
 * Checks the command line at two levels: ParseCommandLine is called in process on argument lists
 * and its CommandLine result is compared field by field, while run() starts the built program as a
 * child process and checks exit codes, standard output and standard error. The exit codes checked
 * are 0 for success, 1 for an injection no program takes, 2 for bad arguments and 3 for files that
 * cannot be read or written. Tests that need a window put QT_QPA_PLATFORM=offscreen and an
 * injection socket of their own back through the extra environment. m_dir is one temporary folder
 * shared by all test functions, so each picks its own file names inside it.
 */
#include "cli/commandline.h"
#include "link/scopedenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using Action = CommandLine::Action;
using namespace Qt::StringLiterals;

// The command line: what each argument list asks for, and the real program
// answering --version, --help, bad arguments and -C without a display.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs the built program with the arguments; no display, no platform.
    struct Run
    {
        // Stays -1 unless the child exited normally; a crash or a kill after the time limit leaves
        // it at -1, which no test expects.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments, const QProcessEnvironment &extra = {})
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these removed the child has no display and no platform, so only code paths that
        // need no window can succeed.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Inserted after the removals, so extra can put QT_QPA_PLATFORM back or override any
        // inherited variable.
        environment.insert(extra);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARVEL_PROGRAM), arguments);
        // A child still running after 30 s is killed; its exit status is then not NormalExit and
        // exitCode reports -1.
        if (!program.waitForFinished(30000))
            program.kill();
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                program.readAllStandardOutput(), program.readAllStandardError()};
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("detail"); // directory, screenshot, injection or error

        QTest::newRow("nothing") << QStringList{} << Action::Run << QString();
        // -C with a separate value and --directory= with an attached one both fill the directory.
        QTest::newRow("-C") << QStringList{"-C", "/tmp/x"} << Action::Run << "/tmp/x";
        QTest::newRow("--directory=")
            << QStringList{"--directory=/tmp/y"} << Action::Run << "/tmp/y";
        QTest::newRow("screenshot")
            << QStringList{"--screenshot", "a.png"} << Action::Run << "a.png";
        // These options are accepted with Action::Run rather than failing as unknown options.
        QTest::newRow("window-system options pass")
            << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse"} << Action::Run
            << QString();
        QTest::newRow("help") << QStringList{"--help"} << Action::ShowHelp << QString();
        QTest::newRow("version") << QStringList{"--version"} << Action::ShowVersion << QString();
        QTest::newRow("inject") << QStringList{"--inject", "rx", "2A61"} << Action::Inject
                                << "rx 2A61";
        // A direction alone is accepted; the detail is injectArguments joined by spaces, here just
        // "tx".
        QTest::newRow("inject without bytes")
            << QStringList{"--inject", "tx"} << Action::Inject << "tx";
        // More than one hex text after the direction fails.
        QTest::newRow("inject, two texts") << QStringList{"--inject", "tx", "00", "11"}
                                           << Action::Fail << "--inject takes one hex text.";
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << Action::Fail << "Unknown option 'bogus'.";
        QTest::newRow("stray argument")
            << QStringList{"file.xml"} << Action::Fail << "Unexpected argument 'file.xml'.";
        QTest::newRow("-C without folder")
            << QStringList{"-C"} << Action::Fail << "Missing value after '-C'.";
        // -C and --launcher together fail, though each alone is valid.
        QTest::newRow("both folders") << QStringList{"-C", "x", "--launcher"} << Action::Fail
                                      << "--directory and --launcher exclude each other.";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, detail);
        // The program name is put in front, so the list has the shape of a real process's
        // arguments.
        const CommandLine line = ParseCommandLine(QStringList{"tarvel-terminal"} + arguments);
        QCOMPARE(line.action, action);
        // ShowHelp and ShowVersion carry no detail, so only the action is compared for them.
        switch (action) {
        case Action::Fail:
            QCOMPARE(line.error, detail);
            break;
        case Action::Inject:
            QCOMPARE(line.injectArguments.join(u' '), detail);
            break;
        case Action::Run:
            // The directory is compared, or the screenshot when no directory is set, so the
            // "nothing" row expects both empty.
            QCOMPARE(line.directory.isEmpty() ? line.screenshot : line.directory, detail);
            break;
        default:
            break;
        }
    }

    // The recorder's options: the link and its settings, or the reason
    // they are not taken.
    void recorderArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("detail"); // the settings, or the error

        // Every row starts from --record rec.xml, so a line that is taken always has fileName
        // rec.xml.
        const QStringList record{"--record", "rec.xml"};
        // COM5 gives comNumber 5; the zeros are the integer values of the default parity, stop
        // bits and flow control, and limit 0 means no --size-limit was given.
        QTest::newRow("serial defaults")
            << record + QStringList{"--serial", "COM5"} << "serial 5 9600 8 0 0 0 limit 0";
        // --size-limit is given in megabytes and stored in bytes: 3 × 1024 × 1024 = 3145728. even,
        // 2 and rtscts show as 1, 2 and 2, the integer values of their enums.
        QTest::newRow("serial settings")
            << record + QStringList{"--serial",     "7", "--baud",   "115200",
                                    "--data-bits",  "7", "--parity", "even",
                                    "--stop-bits",  "2", "--flow",   "rtscts",
                                    "--size-limit", "3"}
            << "serial 7 115200 7 1 2 2 limit 3145728";
        // The number of this path comes from the fixed table, so it does not depend on the mapping
        // folder.
        QTest::newRow("a device path of the fixed table")
            << record + QStringList{"--serial", "/dev/ttyUSB3"} << "serial 36 9600 8 0 0 0 limit 0";
        // A path outside the table is numbered through the TARVEL_COM_DIR folder; that folder is
        // new for every row, so the expected number holds on each run.
        QTest::newRow("a device path no number leads to yet")
            << record + QStringList{"--serial", "/dev/null"} << "serial 129 9600 8 0 0 0 limit 0";
        QTest::newRow("tcp") << record + QStringList{"--tcp", "10.0.0.1:2048"}
                             << "tcp 10.0.0.1 2048 limit 0";
        QTest::newRow("no link") << record << "--record needs either --serial or --tcp.";
        // Neither link and both links give the same error.
        QTest::newRow("both links")
            << record + QStringList{"--serial", "COM5", "--tcp", "10.0.0.1:2048"}
            << "--record needs either --serial or --tcp.";
        // COM numbers are taken from 1 to 200 only.
        QTest::newRow("a port out of range") << record + QStringList{"--serial", "COM201"}
                                             << "--serial: 'COM201' is not COM1 to COM200 nor a "
                                                "device path that can have a port number.";
        // --tcp takes only a numeric IPv4 address with a port; a host name and a bare address both
        // fail.
        QTest::newRow("a name for an address")
            << record + QStringList{"--tcp", "device.local:2048"}
            << "--tcp: 'device.local:2048' is not a numeric IPv4 address and a port.";
        QTest::newRow("no port") << record + QStringList{"--tcp", "10.0.0.1"}
                                 << "--tcp: '10.0.0.1' is not a numeric IPv4 address and a port.";
        // Line settings such as --baud are refused with --tcp.
        QTest::newRow("line settings with tcp")
            << record + QStringList{"--tcp", "10.0.0.1:2048", "--baud", "9600"}
            << "--baud goes with --serial only.";
        QTest::newRow("bad parity") << record + QStringList{"--serial", "COM5", "--parity", "x"}
                                    << "--parity: 'x' is not none, even, odd, mark or space.";
        QTest::newRow("4 data bits") << record + QStringList{"--serial", "COM5", "--data-bits", "4"}
                                     << "--data-bits: '4' is not 5 to 8.";
        // The baud text is checked even when the link is a device path.
        QTest::newRow("a bad baud rate with a device path")
            << record + QStringList{"--serial", "/dev/null", "--baud", "fast"}
            << "--baud: 'fast' is not a baud rate.";
        // The limit must be a positive number of megabytes; 0 is refused.
        QTest::newRow("a zero limit")
            << record + QStringList{"--serial", "COM5", "--size-limit", "0"}
            << "--size-limit: '0' is not a number of megabytes.";
        // -C is kept along with the recorder; the test appends it as " in <folder>".
        QTest::newRow("a working folder")
            << record + QStringList{"--serial", "COM5", "-C", "/tmp/x"}
            << "serial 5 9600 8 0 0 0 limit 0 in /tmp/x";
        // --screenshot conflicts with --record, while -C does not.
        QTest::newRow("a screenshot")
            << record + QStringList{"--tcp", "10.0.0.1:2048", "--screenshot", "a.png"}
            << "--screenshot does not go with --record.";
        // Recorder options without --record fail instead of being ignored.
        QTest::newRow("recorder options without --record")
            << QStringList{"--serial", "COM5"} << "--serial goes with --record only.";
    }
    void recorderArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, detail);
        // A device path gets its number in a mapping folder of the test's own.
        const QTemporaryDir ports;
        // TARVEL_COM_DIR points at the fresh ports folder, so numbering starts from an empty
        // folder in every row.
        const ScopedEnvironment mapping("TARVEL_COM_DIR", QFile::encodeName(ports.path()));
        const CommandLine line = ParseCommandLine(QStringList{"tarvel-terminal"} + arguments);
        if (line.action == Action::Fail) {
            QCOMPARE(line.error, detail);
            // A command line not taken gives no device a number.
            QVERIFY(QDir(ports.path())
                        .isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden |
                                 QDir::NoDotAndDotDot));
            return;
        }
        QCOMPARE(line.action, Action::Record);
        const RecorderSettings &recorder = line.recorder;
        QCOMPARE(recorder.fileName, u"rec.xml"_s);
        const Connection::ConnectionSettings &r = recorder.link;
        // The settings are flattened into the form of the data column; a missing baud rate or TCP
        // port shows as -1, which no row expects.
        const QString settings = r.kind == Connection::Kind::Tcp
                                     ? u"tcp %1 %2"_s.arg(r.address).arg(r.tcpPort.value_or(-1))
                                     : u"serial %1 %2 %3 %4 %5 %6"_s.arg(r.comNumber)
                                           .arg(r.baudRate.value_or(-1))
                                           .arg(r.dataBits)
                                           .arg(int(r.parity))
                                           .arg(int(r.stopBits))
                                           .arg(int(r.flowControl));
        // Only a set directory adds " in <folder>".
        const QString folder = line.directory.isEmpty() ? QString() : u" in "_s + line.directory;
        QCOMPARE(settings + u" limit %1"_s.arg(recorder.sizeLimit) + folder, detail);
    }

    // A device path that cannot be given a number is a bad argument, with
    // the reason told.
    void aDeviceWithoutANumberTellsWhy()
    {
        // An ordinary file named "file" is made first, so TARVEL_COM_DIR = file/ports lies under a
        // file and cannot be created as a folder.
        QFile blocking(m_dir.filePath("file"));
        QVERIFY(blocking.open(QIODevice::WriteOnly));
        QProcessEnvironment mapping;
        mapping.insert("TARVEL_COM_DIR", m_dir.filePath("file/ports"));
        // The real program is run because the reason is checked on its standard error along with
        // exit code 2.
        const Run result = run({"--record", "rec.xml", "--serial", "/dev/null"}, mapping);
        QCOMPARE(result.exitCode, 2);
        // Only the text up to the reason is checked; whatever follows the last ": " is not
        // compared.
        const QByteArray reason = "--serial: '/dev/null' cannot have a port number: " +
                                  QFile::encodeName(m_dir.filePath("file/ports")) + ": ";
        QVERIFY2(result.err.contains(reason), result.err.constData());
    }

    void launcherFolderIsCreatedUnderTheConfigHome()
    {
        // config-home does not exist yet, so the launcher folder must be created together with its
        // parent.
        const QString home = m_dir.filePath("config-home");
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", QFile::encodeName(home));
        const QString before = QDir::currentPath();
        CommandLine line;
        line.launcher = true;
        // An empty string from EnterWorkingFolder means it succeeded.
        QCOMPARE(EnterWorkingFolder(line), QString());
        // Canonical paths let a symlinked temporary folder compare equal; the current path always
        // exists, so a match also proves the launcher folder was made.
        QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
                 QFileInfo(home + "/tarvel-terminal").canonicalFilePath());
        // Later test functions run in this same process, so the previous current folder is
        // restored.
        QDir::setCurrent(before);
    }

    void versionAndHelpNeedNoDisplay()
    {
        // run strips every display variable, so success here shows --version and --help need no
        // window system.
        const Run version = run({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("tarvel-terminal 1.0.0.0\n"));
        const Run help = run({"--help"});
        QCOMPARE(help.exitCode, 0);
        // Each option and the protocol name must appear somewhere in the help text.
        for (const char *option : {"--help", "--version", "--directory", "--launcher", "--inject",
                                   "--screenshot", "--record", "--size-limit", "Tarvel protocol"})
            QVERIFY2(help.out.contains(option), option);
        // The usage line names the program, not the folder it lies in.
        QVERIFY2(help.out.startsWith("Usage: tarvel-terminal "), help.out.left(80).constData());
    }

    void badArgumentsExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--bogus"};
        // This folder is never created, so -C names a missing folder.
        QTest::newRow("missing folder") << QStringList{"-C", m_dir.filePath("missing")};
        QTest::newRow("bad direction") << QStringList{"--inject", "up", "00"};
        QTest::newRow("a recorder without a link") << QStringList{"--record", "rec.xml"};
        // --convert needs both an input and an output.
        QTest::newRow("convert without an output") << QStringList{"--convert", "a.xml"};
        // A .txt output names a form --convert does not write.
        QTest::newRow("convert to an unknown form")
            << QStringList{"--convert", "a.xml", m_dir.filePath("a.txt")};
    }
    void badArgumentsExitWithTwo()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        // Each rejection must also leave a message on standard error.
        QVERIFY(!result.err.isEmpty());
    }

    // --convert copies the datagrams as stored, XML to pcapng and back, and
    // says what it could not read or write, with exit code 3.
    void convertRoundTripAndFailures()
    {
        // The file uses CRLF line ends; the first datagram has a time and the second none. After
        // XML → pcapng → XML the bytes must match exactly, so both the line ends and the missing
        // time survive.
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>"
            "<datagram direction=\"Tx\" data=\"2A6100080102230D\" valid=\"False\" "
            "time=\"2026-12-13T21:49:49.123Z\"></datagram>"
            "<datagram direction=\"Rx\" data=\"68656C6C6F0D\" valid=\"True\"></datagram>"
            "</data>\r\n";
        const QString input = m_dir.filePath("in.xml");
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();
        const QString pcapng = m_dir.filePath("out.pcapng");
        const QString back = m_dir.filePath("back.xml");
        QCOMPARE(run({"--convert", input, pcapng}).exitCode, 0);
        QCOMPARE(run({"--convert", pcapng, back}).exitCode, 0);
        QFile converted(back);
        QVERIFY(converted.open(QIODevice::ReadOnly));
        QCOMPARE(converted.readAll(), xml);

        // A cut-off recording converts with a note of what was left out.
        QFile cut(pcapng);
        // Cutting 5 bytes off the end truncates the last block; the conversion still exits with 0
        // and reports on standard error what it skipped.
        QVERIFY(cut.resize(cut.size() - 5));
        const Run damaged = run({"--convert", pcapng, back});
        QCOMPARE(damaged.exitCode, 0);
        QVERIFY2(damaged.err.contains("left out"), damaged.err.constData());

        // An input that cannot be read gives 3 and names the file.
        const Run missing = run({"--convert", m_dir.filePath("none.xml"), back});
        QCOMPARE(missing.exitCode, 3);
        QVERIFY2(missing.err.contains("none.xml"), missing.err.constData());
        // An output under a missing folder cannot be written, which also gives 3 and names the
        // path.
        const Run unwritable = run({"--convert", input, "/nonexistent/out.pcapng"});
        QCOMPARE(unwritable.exitCode, 3);
        QVERIFY2(unwritable.err.contains("/nonexistent/out.pcapng"), unwritable.err.constData());
    }

    // --stats prints the devices of a capture; --json in the form scripts
    // read, field by field.
    void statisticsOfACapture()
    {
        const QString path = m_dir.filePath("bus.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Every datagram is valid and timed at 21:14:<seconds>Z of one day; only the seconds vary.
        const auto datagram = [](const char *direction, const char *hex, const char *time) {
            return QByteArray("<datagram direction=\"") + direction + "\" data=\"" + hex +
                   "\" valid=\"True\" time=\"2026-12-12T21:14:" + time + "Z\"></datagram>";
        };
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>" +
                   datagram("Tx", "2A610005010223490D", "03.517") +
                   datagram("Rx", "2A610005010223490D", "03.537") +
                   datagram("Tx", "2A610005020223480D", "03.600") +
                   datagram("Rx", "2B3032332E35430D", "04.000") + "</data>\r\n");
        file.close();

        const Run json = run({"--stats", path, "--json"});
        QCOMPARE(json.exitCode, 0);
        QJsonParseError error;
        // QJsonObject keeps its keys sorted, so it is used only for the values; the key order is
        // checked on the raw text further down.
        const QJsonObject stats = QJsonDocument::fromJson(json.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, json.out.constData());
        // Exactly five top-level keys: datagrams, first, last, devices and thermometer.
        QCOMPARE(stats.keys().size(), 5);
        QCOMPARE(stats["datagrams"].toInt(), 4);
        QCOMPARE(stats["first"].toString(), QStringLiteral("2026-12-12T21:14:03.517Z"));
        QCOMPARE(stats["last"].toString(), QStringLiteral("2026-12-12T21:14:04.000Z"));
        const QJsonArray devices = stats["devices"].toArray();
        QCOMPARE(devices.size(), 2);
        const QJsonObject first = devices[0].toObject();
        const QStringList counts{"adr",      "rx",       "tx",       "invalid",
                                 "requests", "answered", "timeouts", "unsolicited"};
        // Device 1 has one Tx answered by one Rx 20 ms later; device 2 has one Tx counted as a
        // timeout and no answer. The rows follow the order of counts.
        const QList<QList<int>> expected{{1, 1, 1, 0, 1, 1, 0, 0}, {2, 0, 1, 0, 1, 0, 1, 0}};
        for (qsizetype d = 0; d < devices.size(); ++d) {
            for (qsizetype i = 0; i < counts.size(); ++i)
                QCOMPARE(devices[d].toObject()[counts[i]].toInt(), expected[d][i]);
        }
        // With one answer, min, median, p95 and max of device 1 all equal 20 ms, the gap from
        // 03.517 to 03.537.
        const QJsonObject latency = first["latency_ms"].toObject();
        for (const char *key : {"min", "median", "p95", "max"})
            QCOMPARE(latency[key].toInt(), 20);
        QCOMPARE(first["last_seen"].toString(), QStringLiteral("2026-12-12T21:14:03.537Z"));
        // A device with no answer has null latency and last_seen rather than zeros.
        QVERIFY(devices[1].toObject()["latency_ms"].isNull());
        QVERIFY(devices[1].toObject()["last_seen"].isNull());
        const QJsonObject thermometer = stats["thermometer"].toObject();
        QCOMPARE(thermometer["count"].toInt(), 1);
        QCOMPARE(thermometer["last"].toDouble(), 23.5);
        // Keys in the documented order.
        QVERIFY(json.out.startsWith("{\"datagrams\": 4, \"first\": "));

        // Without --json a table is printed; --timeout-ms sets the answer timeout and must be a
        // number.
        const Run table = run({"--stats", path, "--timeout-ms", "10"});
        QCOMPARE(table.exitCode, 0);
        // The table names device 1 as 01h.
        QVERIFY2(table.out.contains("01h"), table.out.constData());
        // A missing capture gives 3, a non-numeric timeout 2, and --json without --stats 2.
        QCOMPARE(run({"--stats", m_dir.filePath("none.xml")}).exitCode, 3);
        QCOMPARE(run({"--stats", path, "--timeout-ms", "soon"}).exitCode, 2);
        QCOMPARE(run({"--json"}).exitCode, 2);
    }

    void injectionWithoutAProgramExitsWithOne()
    {
        QProcessEnvironment socket;
        // The socket path names nothing, so no running program takes the injection; the result is
        // 1, not the 2 of a bad argument.
        socket.insert("TARVEL_INJECT_SOCKET", m_dir.filePath("nobody.sock"));
        QCOMPARE(run({"--inject", "rx", "00"}, socket).exitCode, 1);
    }

    // With no config.xml, the program starts in the language of the user's
    // locale when a shipped file has it, and remembers it.
    void firstStartFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("English") << "en_GB"
                                 << "tt.lng.en.xml";
        QTest::newRow("Czech") << "cs_CZ"
                               << "tt.lng.cs.xml";
        // A language without a file of its own starts in English; only the
        // C locale keeps the built-in texts.
        QTest::newRow("German: English") << "de_DE"
                                         << "tt.lng.en.xml";
        QTest::newRow("C: built-in texts") << "C" << QString();
    }
    void firstStartFollowsTheLocale()
    {
        QFETCH(QString, language);
        QFETCH(QString, remembered);
        QTemporaryDir folder;
        QProcessEnvironment environment;
        // run strips the platform, so offscreen is put back; each row gets a socket inside its own
        // folder.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TARVEL_INJECT_SOCKET", folder.filePath("s.sock"));
        // C gets no LANGUAGE and no .UTF-8 suffix; the other locales get both.
        if (language != u"C")
            environment.insert("LANGUAGE", language);
        environment.insert("LC_ALL", language == u"C" ? language : language + ".UTF-8");
        // The run must end on its own with 0 after writing the screenshot; only then is config.xml
        // read.
        QCOMPARE(
            run({"-C", folder.path(), "--screenshot", folder.filePath("shot.png")}, environment)
                .exitCode,
            0);
        QFile config(folder.filePath("config.xml"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray text = config.readAll();
        // Under the C locale config.xml must name no language file at all; otherwise it must name
        // the expected one.
        if (remembered.isEmpty())
            QVERIFY(!text.contains("tt.lng."));
        else
            QVERIFY2(text.contains(remembered.toUtf8()), text.constData());
    }

    void directoryHoldsTheConfiguration()
    {
        const QString folder = m_dir.filePath("work");
        // The folder is made first, because -C with a missing folder is a bad argument.
        QVERIFY(QDir().mkpath(folder));
        QProcessEnvironment offscreen;
        offscreen.insert("QT_QPA_PLATFORM", "offscreen");
        offscreen.insert("TARVEL_INJECT_SOCKET", m_dir.filePath("work.sock"));
        const Run result =
            run({"-C", folder, "--screenshot", m_dir.filePath("shot.png")}, offscreen);
        QCOMPARE(result.exitCode, 0);
        // config.xml lands in the -C folder, while the screenshot goes to its own path.
        QVERIFY(QFileInfo::exists(folder + "/config.xml"));
        QVERIFY(QFileInfo::exists(m_dir.filePath("shot.png")));
    }

    // Logging out of the desktop sends SIGHUP or SIGTERM: the window closes
    // as from the menu, saves its settings, lets the folder's lock go and
    // exits with 0.
    void stopSignalClosesAsTheMenuDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        // SIGINT is checked the same way as the two logout signals.
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopSignalClosesAsTheMenuDoes()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir folder;
        QProcess program;
        // Unlike run, the inherited environment keeps its display variables; offscreen is set over
        // QT_QPA_PLATFORM.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TARVEL_INJECT_SOCKET", folder.filePath("s.sock"));
        program.setProcessEnvironment(environment);
        // Started directly rather than through run, since the signal must reach the program while
        // it is still running.
        program.start(QStringLiteral(TARVEL_PROGRAM), {"-C", folder.path()});
        QVERIFY(program.waitForStarted());
        // Up and running: the injection socket is open and the folder claimed.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath("s.sock")) &&
                                     QFileInfo::exists(folder.filePath("config.xml.lock")),
                                 20000);
        // The POSIX kill call sends the signal to the child's process id; 0 means it was sent.
        QVERIFY(::kill(pid_t(program.processId()), signalNumber) == 0);
        QVERIFY(program.waitForFinished(20000));
        // A normal exit with code 0, rather than death by the signal, shows the signal was
        // handled.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QFile config(folder.filePath("config.xml"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        // viewPresets= in config.xml shows the settings were saved on the way out.
        QVERIFY(config.readAll().contains("viewPresets="));
        // The lock file is gone, so the folder is free for the next start.
        QVERIFY(!QFileInfo::exists(folder.filePath("config.xml.lock")));
    }
};

// The test process itself needs no GUI application object; windows appear only in the child
// programs.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
