// The extcap program: Wireshark lists its interfaces and captures through
// it. It records as the recorder does, to the pipe Wireshark reads.
#include "capture/captureencoder.h"
#include "cli/commandline.h"
#include "cli/extcap.h"
#include "cli/recorderrun.h"
#include "cli/tapcopy.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

constexpr int BadArguments = 2;

int answer(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_NO_GLIB", "1");
    // Wireshark closing the pipe ends the capture with a failed write, not
    // with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    ExtcapRequest request;
    CommandLine commandLine;
    {
        QCoreApplication app(argc, argv);
        request = ParseExtcapArguments(QCoreApplication::arguments());
        switch (request.query) {
        case ExtcapRequest::Query::Interfaces:
            return answer(ExtcapInterfaces());
        case ExtcapRequest::Query::Dlts:
            return answer(ExtcapDlts(request.interface));
        case ExtcapRequest::Query::Config:
            return answer(ExtcapConfig(request.interface));
        case ExtcapRequest::Query::Fail:
            PrintLine(stderr, QStringLiteral("tarvel-terminal-extcap: ") + request.error);
            return BadArguments;
        case ExtcapRequest::Query::Capture:
            break;
        }
        if (!IsWindowInterface(request.interface))
            commandLine = ParseCommandLine(ExtcapRecorderArguments(request));
    }
    if (IsWindowInterface(request.interface))
        return RunTapCopy(argc, argv, request.fifo);
    if (commandLine.action != CommandLine::Action::Record) {
        PrintLine(stderr, QStringLiteral("tarvel-terminal-extcap: ") + commandLine.error);
        return BadArguments;
    }
    commandLine.recorder.form = CaptureForm::Pcapng;
    // Wireshark takes what comes on the error stream for a failure: the
    // recorder's status lines stay unsaid.
    FILE *quiet = std::fopen("/dev/null", "w");
    return RunRecorder(argc, argv, commandLine, quiet ? quiet : stderr);
}
