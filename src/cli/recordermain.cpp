// The recorder's own program: `tarvel-terminal --record …` hands over to it,
// with the same arguments. It links no widget or GUI library.
#include "cli/commandline.h"
#include "cli/recorderrun.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Qt's own event loop polls the link with less work per wake-up than the
    // GLib one, and the recorder shares its loop with no other library.
    qputenv("QT_NO_GLIB", "1");
    CommandLine commandLine;
    {
        QCoreApplication app(argc, argv);
        commandLine = ParseCommandLine(QCoreApplication::arguments());
    }
    if (commandLine.action != CommandLine::Action::Record) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal: ") +
                              (commandLine.action == CommandLine::Action::Fail
                                   ? commandLine.error
                                   : QStringLiteral("this program only records (--record).")));
        return ExitBadArguments;
    }
    if (const QString error = EnterWorkingFolder(commandLine); !error.isEmpty()) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal: ") + error);
        return ExitBadArguments;
    }
    return RunRecorder(argc, argv, commandLine);
}
