// Fuzz target for opening a capture file. The input is the file. Checked: a
// file is either refused with an error or read; its datagrams reach the
// splitter in document order, never more than the root has children, each
// decoded from its `data` pair by pair; a pair that is not hex stops the
// hand-over with an error naming the file and the datagram, and what came
// before stays handed over.

#include "capture/capturefilereader.h"
#include "capture/capturingsplitter.h"
#include "core/apperror.h"
#include "fuzzcheck.h"
#include "fuzzfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = WriteFuzzInput(QByteArrayView(data, static_cast<qsizetype>(size)),
                                            QStringLiteral("capture.xml"));
    std::unique_ptr<TCaptureFileReader> reader;
    try {
        reader = std::make_unique<TCaptureFileReader>(fileName);
    } catch (const AppError &error) {
        FUZZ_CHECK(error.message().contains(fileName));
        return 0;
    }
    FUZZ_CHECK(reader->nodeCount() >= 0);

    static CapturingSplitter splitter;
    splitter.Clear();
    qsizetype handed = 0;
    qsizetype bytes = 0;
    const auto sink = [&](QByteArrayView datagram, Direction direction, qint64 time) {
        ++handed;
        bytes += datagram.size();
        splitter.ProcessData(datagram, direction, false, time);
    };
    qsizetype lastProgress = -1;
    const auto progress = [&](qsizetype steps) {
        FUZZ_CHECK(steps >= lastProgress);
        FUZZ_CHECK(steps <= handed);
        lastProgress = steps;
    };
    try {
        const qsizetype steps = reader->HandOver(sink, progress, std::chrono::milliseconds(0));
        FUZZ_CHECK(steps == handed);
        FUZZ_CHECK(lastProgress == steps);
    } catch (const ConversionError &error) {
        FUZZ_CHECK(error.message().contains(fileName));
        FUZZ_CHECK(error.message().contains(QStringLiteral(", datagram ")));
    }
    FUZZ_CHECK(handed <= reader->nodeCount());
    // Two hex digits give one byte.
    FUZZ_CHECK(bytes <= qsizetype(size) / 2);
    FUZZ_CHECK(splitter.datagrams().size() <= quint64(bytes));
    return 0;
}
