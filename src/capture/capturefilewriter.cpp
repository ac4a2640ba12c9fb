/*
 * Writes capture files through QSaveFile, so the target is replaced only on commit. The
 * constructor opens the file and buffers the encoder's head. append() encodes each datagram into
 * m_buffer and flushes it past 1 MiB, and commit() adds the tail, flushes and commits. Any failure
 * cancels the write and throws. writeDatagrams() drives one writer over an indexed sequence and
 * checks for a stop, while AppendDatagramElement() formats one XML element in place.
 */
#include "capturefilewriter.h"

#include "captureencoder.h"
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/utctime.h"
#include "datagramfilterindex.h"
#include "datagramstore.h"

#include <QSaveFile>

#include <cstring>

namespace {

constexpr qsizetype FlushThreshold = 1 << 20;
// A write looks at its stop and reports once per this many datagrams.
constexpr quint64 DatagramsPerReport = 4096;

template <typename DatagramAt>
bool writeDatagrams(const QString &fileName, CaptureForm form, quint64 count, DatagramAt datagramAt,
                    const CaptureWriteProgress &progress)
{
    TCaptureFileWriter writer(fileName, form);
    for (quint64 i = 0; i < count; ++i) {
        // Because the check includes i = 0, a stop is seen before the first datagram and report(0,
        // count) is sent. For 10000 datagrams the reports come at 0, 4096, 8192 and then 10000.
        if (i % DatagramsPerReport == 0) {
            if (progress.stop.stop_requested()) {
                // The early return skips commit(), so the target file is left as it was.
                writer.cancel();
                return false;
            }
            if (progress.report)
                progress.report(i, count);
        }
        writer.append(datagramAt(i));
    }
    writer.commit();
    if (progress.report)
        progress.report(count, count);
    return true;
}

} // namespace

TCaptureFileWriter::TCaptureFileWriter(const QString &fileName, CaptureForm form)
    : m_file(std::make_unique<QSaveFile>(fileName)), m_encoder(form)
{
    if (!m_file->open(QIODevice::WriteOnly))
        fail();
    // Twice the threshold leaves room for the element that carries the buffer past it.
    m_buffer.reserve(FlushThreshold * 2);
    m_buffer.append(m_encoder.head());
}

TCaptureFileWriter::~TCaptureFileWriter() = default;

void TCaptureFileWriter::append(const Datagram &datagram)
{
    m_encoder.append(m_buffer, datagram);
    if (m_buffer.size() >= FlushThreshold)
        flush();
}

void TCaptureFileWriter::cancel()
{
    m_file->cancelWriting();
}

void TCaptureFileWriter::commit()
{
    m_buffer.append(m_encoder.tail());
    flush();
    if (!m_file->commit())
        fail();
}

void TCaptureFileWriter::flush()
{
    // A short write is treated as a failure.
    if (m_file->write(m_buffer) != m_buffer.size())
        fail();
    // resize(0) empties the buffer but keeps its reserved capacity.
    m_buffer.resize(0);
}

void TCaptureFileWriter::fail()
{
    // The reason is taken before cancelling, so the message carries the failure's own reason.
    const QString reason = m_file->errorString();
    m_file->cancelWriting();
    throw AppError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_file->fileName(), reason));
}

void AppendDatagramElement(QByteArray &out, const Datagram &datagram)
{
    static constexpr std::string_view RxHead = "<datagram direction=\"Rx\" data=\"";
    static constexpr std::string_view TxHead = "<datagram direction=\"Tx\" data=\"";
    static constexpr std::string_view ValidTail = "\" valid=\"True\"";
    static constexpr std::string_view InvalidTail = "\" valid=\"False\"";
    static constexpr std::string_view TimeHead = " time=\"";
    static constexpr std::string_view ElementEnd = "></datagram>";

    const std::string_view head = datagram.direction == Direction::Rx ? RxHead : TxHead;
    const std::string_view validity = datagram.valid ? ValidTail : InvalidTail;
    const qsizetype timeLength =
        datagram.hasTime() ? qsizetype(TimeHead.size()) + UtcTimeLength + 1 : 0;
    // One resize for the whole element: a recording formats one per datagram.
    const qsizetype start = out.size();
    out.resize(start + qsizetype(head.size() + validity.size() + ElementEnd.size()) +
               2 * datagram.data.size() + timeLength);
    char *at = out.data() + start;
    const auto put = [&at](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    put(head);
    at = WriteHex(at, datagram.data);
    put(validity);
    if (datagram.hasTime()) {
        put(TimeHead);
        // The size above counts UtcTimeLength characters for the time and one more for the closing
        // quote.
        at = WriteUtcTime(at, datagram.time);
        *at++ = '"';
    }
    put(ElementEnd);
}

bool WriteCaptureFile(const QString &fileName, CaptureForm form, const DatagramRange &datagrams,
                      const CaptureWriteProgress &progress)
{
    return writeDatagrams(
        fileName, form, datagrams.size(), [&datagrams](quint64 i) { return datagrams.at(i); },
        progress);
}

bool WriteCaptureFile(const QString &fileName, CaptureForm form, const DatagramFilterIndex &shown,
                      const CaptureWriteProgress &progress)
{
    // The position is among the shown rows; datagramAt() maps it to the datagram it stands for.
    return writeDatagrams(
        fileName, form, shown.size(),
        [&shown](quint64 position) { return shown.datagramAt(position); }, progress);
}
