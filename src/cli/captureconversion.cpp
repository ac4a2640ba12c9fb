/*
 * Converts a capture file. Both names must end in .xml or .pcapng; the reader then hands its
 * datagrams over batch by batch, and each one is appended to the writer. The writer is committed
 * only after the whole input was read, and an exception during reading cancels it first. An
 * AppError from either side prints its message and becomes exit code 3.
 */
#include "captureconversion.h"

#include "capture/capturefilereader.h"
#include "capture/capturefilewriter.h"
#include "capture/datagram.h"
#include "commandline.h"
#include "core/apperror.h"

#include <QFileInfo>

namespace {

bool knownExtension(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The suffix is lowered first, so "Capture.XML" counts.
    return suffix == QLatin1String("xml") || suffix == QLatin1String("pcapng");
}

void say(FILE *messages, const QString &text)
{
    PrintLine(messages, QStringLiteral("tarvel-terminal: ") + text);
}

} // namespace

int ConvertCaptureFile(const QString &input, const QString &output, FILE *messages)
{
    for (const QString &file : {input, output}) {
        if (!knownExtension(file)) {
            say(messages, QStringLiteral("--convert: \"%1\" names no capture form: use .xml or "
                                         ".pcapng.")
                              .arg(file));
            return ExitBadArguments;
        }
    }
    try {
        const TCaptureFileReader reader(input);
        TCaptureFileWriter writer(output, CaptureFormOf(output));
        try {
            reader.HandOver([&writer](CaptureFileBatch &&batch) {
                for (qsizetype i = 0; i < batch.size(); ++i)
                    writer.append(batch.datagram(i));
            });
        } catch (...) {
            // Cancelled before rethrowing so a failed read leaves no partial output; the outer
            // catch then reports the error.
            writer.cancel();
            throw;
        }
        writer.commit();
        // Reported only after a successful commit.
        if (reader.droppedBytes() > 0)
            say(messages, QStringLiteral("\"%1\": the last %2 bytes were left out: a damaged tail.")
                              .arg(input)
                              .arg(reader.droppedBytes()));
        for (const QString &note : reader.notes())
            say(messages, QStringLiteral("\"%1\": %2").arg(input, note));
    } catch (const AppError &error) {
        say(messages, error.message());
        return ConvertCannotReadOrWrite;
    }
    return 0;
}
