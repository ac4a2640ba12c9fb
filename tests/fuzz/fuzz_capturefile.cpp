// Fuzz target for opening a capture file. The input is the file. The reader
// streams the file; it is checked against a DOM of the same bytes (pugixml,
// as capture files were read before): a file the DOM takes is read with the
// same datagrams, directions, times and hex errors; a file it refuses is
// refused with the same description and offset, unless the reader leaves a
// damaged tail out, and then the bytes it kept, closed with `</data>`, make
// a document the DOM takes with the same datagrams. Progress only grows and
// never passes the file's size. Reading the file a few bytes at a time finds
// what reading it at once finds.

#include "capture/capturefilereader.h"
#include "capture/capturefilesource.h"
#include "capture/capturexmlscanner.h"
#include "capture/datagram.h"
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/utctime.h"
#include "fuzzcheck.h"
#include "fuzzfile.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Read
{
    QStringList datagrams;
    // Set when the reading stopped at an error.
    QString error;
    bool hexError = false;
};

QString row(Direction direction, QByteArrayView data, qint64 time)
{
    return QStringLiteral("%1 %2 %3")
        .arg(DirectionName(direction), BytesToHex(data), QString::number(time));
}

// The datagrams as the DOM gives them, the way capture files were read
// before the reader streamed them.
Read readDom(const pugi::xml_document &document, const QString &fileName)
{
    Read read;
    qsizetype number = 0;
    for (pugi::xml_node node = document.document_element().first_child(); node;
         node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "datagram") != 0)
            continue;
        ++number;
        const char *name = node.attribute("direction").value();
        if (std::strcmp(name, "Rx") != 0 && std::strcmp(name, "Tx") != 0)
            continue;
        QByteArray bytes;
        try {
            bytes = HexToBytes(QStringView(QString::fromUtf8(node.attribute("data").value())));
        } catch (const ConversionError &error) {
            read.error = QStringLiteral("File \"%1\", datagram %2: %3")
                             .arg(fileName)
                             .arg(number)
                             .arg(error.message());
            read.hexError = true;
            return read;
        }
        const std::optional<qint64> time = ParseUtcTime(node.attribute("time").value());
        read.datagrams << row(name[0] == 'R' ? Direction::Rx : Direction::Tx, bytes,
                              time ? *time : Datagram::NoTime);
    }
    return read;
}

constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// Parsed in place, as the file was: the DOM then takes the last byte for the
// end of the text, which a parse of a copy does not.
pugi::xml_parse_result parseInPlace(pugi::xml_document &document, QByteArray &bytes)
{
    return document.load_buffer_inplace(bytes.data(), std::size_t(bytes.size()), ParseOptions);
}

void report(const char *what, const Read &streamed, const Read &expected)
{
    std::fprintf(stderr, "%s\nstreamed: %s\n  %s\nexpected: %s\n  %s\n", what,
                 qPrintable(streamed.error), qPrintable(streamed.datagrams.join(u"\n  ")),
                 qPrintable(expected.error), qPrintable(expected.datagrams.join(u"\n  ")));
}

void checkSame(const Read &streamed, const Read &expected)
{
    if (streamed.datagrams != expected.datagrams || streamed.error != expected.error ||
        streamed.hexError != expected.hexError)
        report("the reader and the DOM differ", streamed, expected);
    FUZZ_CHECK(streamed.datagrams == expected.datagrams);
    FUZZ_CHECK(streamed.error == expected.error);
    FUZZ_CHECK(streamed.hexError == expected.hexError);
}

// Every step of the scanner but the reading, and the fault.
QStringList scan(const QString &fileName, qsizetype pieceBytes)
{
    CaptureFileSource source(fileName);
    CaptureXmlScanner scanner(source, pieceBytes);
    QStringList steps;
    try {
        for (;;) {
            const CaptureXmlScanner::Step step = scanner.next();
            if (step == CaptureXmlScanner::Step::End)
                return steps << QStringLiteral("end");
            if (step == CaptureXmlScanner::Step::Datagram)
                steps << QStringLiteral("%1 %2 %3 %4")
                             .arg(scanner.datagramNumber())
                             .arg(QString::fromLatin1(scanner.direction().toByteArray().toHex()),
                                  QString::fromLatin1(scanner.data().toByteArray().toHex()),
                                  QString::fromLatin1(scanner.time().toByteArray().toHex()));
        }
    } catch (const CaptureXmlFault &fault) {
        const qint64 tailStart = scanner.damagedTailStart();
        steps << QStringLiteral("%1 at %2, tail %3 of %4")
                     .arg(QLatin1StringView(fault.description))
                     .arg(fault.offset)
                     .arg(tailStart)
                     .arg(scanner.length());
    }
    return steps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    const QString fileName = WriteFuzzInput(input, QStringLiteral("capture.xml"));
    const TCaptureFileReader reader(fileName);
    FUZZ_CHECK(reader.fileSize() == qint64(size));
    FUZZ_CHECK(scan(fileName, CaptureXmlScanner::DefaultPieceBytes) ==
               scan(fileName, 1 + qsizetype(size % 7)));

    Read streamed;
    qint64 lastProgress = -1;
    const auto progress = [&](qint64 bytesRead) {
        FUZZ_CHECK(bytesRead >= lastProgress);
        FUZZ_CHECK(bytesRead <= qint64(size));
        lastProgress = bytesRead;
    };
    try {
        const qsizetype steps =
            reader.HandOver([&](QByteArrayView bytes, Direction direction,
                                qint64 time) { streamed.datagrams << row(direction, bytes, time); },
                            progress, std::chrono::milliseconds(0));
        FUZZ_CHECK(steps == streamed.datagrams.size());
        FUZZ_CHECK(lastProgress == qint64(size));
    } catch (const ConversionError &error) {
        streamed.error = error.message();
        streamed.hexError = true;
    } catch (const AppError &error) {
        streamed.error = error.message();
    }

    pugi::xml_document document;
    QByteArray bytes = input.toByteArray();
    const pugi::xml_parse_result parsed = parseInPlace(document, bytes);
    if (parsed) {
        // The DOM ends the document at a NUL (a UTF-8 one at its first NUL
        // byte); the reader counts what follows as left out.
        const qsizetype nul = input.indexOf('\0');
        FUZZ_CHECK(streamed.hexError || reader.droppedBytes() <= qsizetype(size));
        FUZZ_CHECK(nul >= 0 || reader.droppedBytes() == 0);
        checkSame(streamed, readDom(document, fileName));
        return 0;
    }
    if (streamed.hexError) {
        // The hex error came before the XML fault; what came before it was
        // handed over.
        FUZZ_CHECK(
            streamed.error.startsWith(QStringLiteral("File \"%1\", datagram ").arg(fileName)));
        return 0;
    }
    if (!streamed.error.isEmpty()) {
        Read refused;
        refused.datagrams = streamed.datagrams;
        refused.error = QStringLiteral("Cannot parse file \"%1\". %2 at offset %3.")
                            .arg(fileName, QString::fromUtf8(parsed.description()))
                            .arg(qint64(parsed.offset));
        checkSame(streamed, refused);
        return 0;
    }
    // A damaged tail was left out: what was kept is a whole document once
    // the root is closed.
    FUZZ_CHECK(reader.droppedBytes() <= qsizetype(size));
    QByteArray kept = input.first(qsizetype(size) - reader.droppedBytes()).toByteArray();
    kept.append("</data>");
    pugi::xml_document keptDocument;
    const bool keptParsed = bool(parseInPlace(keptDocument, kept));
    if (!keptParsed)
        std::fprintf(stderr, "the kept part (%lld bytes dropped) is not a document\n",
                     static_cast<long long>(reader.droppedBytes()));
    FUZZ_CHECK(keptParsed);
    checkSame(streamed, readDom(keptDocument, fileName));
    return 0;
}
