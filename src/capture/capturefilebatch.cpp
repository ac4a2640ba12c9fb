/*
 * Only each datagram's end offset is stored; a datagram starts where the previous one ends, or at
 * 0 for the first.
 */
#include "capturefilebatch.h"

QByteArrayView CaptureFileBatch::data(qsizetype i) const
{
    const qsizetype begin = i == 0 ? 0 : m_entries[i - 1].end;
    return QByteArrayView(m_bytes).sliced(begin, m_entries[i].end - begin);
}

void CaptureFileBatch::append(QByteArrayView data, Direction direction, qint64 time, bool valid)
{
    m_bytes.append(data);
    m_entries.push_back({m_bytes.size(), time, direction, valid});
}
