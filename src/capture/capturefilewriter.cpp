#include "capturefilewriter.h"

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

class CaptureWriter
{
public:
    explicit CaptureWriter(const QString &fileName) : m_file(fileName)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
        m_buffer.reserve(FlushThreshold * 2);
    }

    void append(std::string_view text) { m_buffer.append(text.data(), qsizetype(text.size())); }

    void appendDatagram(const Datagram &datagram) { AppendDatagramElement(m_buffer, datagram); }

    void flushIfFull()
    {
        if (m_buffer.size() >= FlushThreshold)
            flush();
    }

    void cancel() { m_file.cancelWriting(); }

    void commit()
    {
        flush();
        if (!m_file.commit())
            fail();
    }

private:
    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size())
            fail();
        m_buffer.resize(0);
    }

    [[noreturn]] void fail()
    {
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        throw AppError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_file.fileName(), reason));
    }

    QSaveFile m_file;
    QByteArray m_buffer;
};

template <typename DatagramAt>
bool writeDatagrams(const QString &fileName, quint64 count, DatagramAt datagramAt,
                    const CaptureWriteProgress &progress)
{
    CaptureWriter writer(fileName);
    writer.append(CaptureFileHead);
    for (quint64 i = 0; i < count; ++i) {
        if (i % DatagramsPerReport == 0) {
            if (progress.stop.stop_requested()) {
                writer.cancel();
                return false;
            }
            if (progress.report)
                progress.report(i, count);
        }
        writer.appendDatagram(datagramAt(i));
        writer.flushIfFull();
    }
    writer.append(CaptureFileTail);
    writer.commit();
    if (progress.report)
        progress.report(count, count);
    return true;
}

} // namespace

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
        at = WriteUtcTime(at, datagram.time);
        *at++ = '"';
    }
    put(ElementEnd);
}

bool WriteCaptureFile(const QString &fileName, const DatagramRange &datagrams,
                      const CaptureWriteProgress &progress)
{
    return writeDatagrams(
        fileName, datagrams.size(), [&datagrams](quint64 i) { return datagrams.at(i); }, progress);
}

bool WriteCaptureFile(const QString &fileName, const DatagramFilterIndex &shown,
                      const CaptureWriteProgress &progress)
{
    return writeDatagrams(
        fileName, shown.size(), [&shown](quint64 position) { return shown.datagramAt(position); },
        progress);
}
