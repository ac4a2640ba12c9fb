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

    void appendTime(qint64 time) { AppendUtcTime(m_buffer, time); }

    void appendHex(QByteArrayView bytes)
    {
        const qsizetype start = m_buffer.size();
        m_buffer.resize(start + 2 * bytes.size());
        WriteHex(m_buffer.data() + start, bytes);
    }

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
    writer.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>");
    for (quint64 i = 0; i < count; ++i) {
        const Datagram datagram = datagramAt(i);
        writer.append(datagram.direction == Direction::Rx ? "<datagram direction=\"Rx\" data=\""
                                                          : "<datagram direction=\"Tx\" data=\"");
        writer.appendHex(datagram.data);
        writer.append(datagram.valid ? "\" valid=\"True\"" : "\" valid=\"False\"");
        if (datagram.hasTime()) {
            writer.append(" time=\"");
            writer.appendTime(datagram.time);
            writer.append("\"");
        }
        writer.append("></datagram>");
        writer.flushIfFull();
    }
    writer.append("</data>\r\n");
    writer.commit();
}

} // namespace

void WriteCaptureFile(const QString &fileName, const DatagramRange &datagrams)
{
    writeDatagrams(fileName, datagrams.size(), [&datagrams](quint64 i) { return datagrams.at(i); });
}

void WriteCaptureFile(const QString &fileName, const DatagramFilterIndex &shown)
{
    writeDatagrams(fileName, shown.size(),
                   [&shown](quint64 position) { return shown.datagramAt(position); });
}
