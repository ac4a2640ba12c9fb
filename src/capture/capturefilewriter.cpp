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
void writeDatagrams(const QString &fileName, quint64 count, DatagramAt datagramAt)
{
    CaptureWriter writer(fileName);
    writer.append(CaptureFileHead);
    for (quint64 i = 0; i < count; ++i) {
        writer.appendDatagram(datagramAt(i));
        writer.flushIfFull();
    }
    writer.append(CaptureFileTail);
    writer.commit();
}

} // namespace

void AppendDatagramElement(QByteArray &out, const Datagram &datagram)
{
    out.append(datagram.direction == Direction::Rx ? "<datagram direction=\"Rx\" data=\""
                                                   : "<datagram direction=\"Tx\" data=\"");
    const qsizetype start = out.size();
    out.resize(start + 2 * datagram.data.size());
    WriteHex(out.data() + start, datagram.data);
    out.append(datagram.valid ? "\" valid=\"True\"" : "\" valid=\"False\"");
    if (datagram.hasTime()) {
        out.append(" time=\"");
        AppendUtcTime(out, datagram.time);
        out.append('"');
    }
    out.append("></datagram>");
}

void WriteCaptureFile(const QString &fileName, const DatagramRange &datagrams)
{
    writeDatagrams(fileName, datagrams.size(), [&datagrams](quint64 i) { return datagrams.at(i); });
}

void WriteCaptureFile(const QString &fileName, const DatagramFilterIndex &shown)
{
    writeDatagrams(fileName, shown.size(),
                   [&shown](quint64 position) { return shown.datagramAt(position); });
}
