#pragma once

#include "datagram.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Datagrams read from a capture file and handed over together: their bytes
// back to back and, for each, where its bytes end, its direction, its
// time and validity. A batch owns its bytes, so that it can be moved to another thread
// or kept until the whole file has been read.
class CaptureFileBatch
{
public:
    // The reader hands a batch over once it holds this many datagrams or
    // bytes, so that whoever takes it does a bounded piece of work.
    static constexpr qsizetype MaxDatagrams = 4096;
    static constexpr qsizetype MaxBytes = 256 * 1024;

    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }
    [[nodiscard]] bool isFull() const
    {
        return size() >= MaxDatagrams || m_bytes.size() >= MaxBytes;
    }

    [[nodiscard]] QByteArrayView data(qsizetype i) const;
    [[nodiscard]] Direction direction(qsizetype i) const { return m_entries[i].direction; }
    // Datagram::NoTime for a datagram without one.
    [[nodiscard]] qint64 time(qsizetype i) const { return m_entries[i].time; }
    // Whether the file holds the datagram valid. Whoever cuts the bytes
    // again works it out anew; a conversion keeps it.
    [[nodiscard]] bool valid(qsizetype i) const { return m_entries[i].valid; }
    // The whole datagram, its bytes in this batch.
    [[nodiscard]] Datagram datagram(qsizetype i) const
    {
        return Datagram{direction(i), data(i), valid(i), time(i)};
    }

    void append(QByteArrayView data, Direction direction, qint64 time, bool valid = true);

private:
    struct Entry
    {
        qsizetype end;
        qint64 time;
        Direction direction;
        bool valid;
    };

    QByteArray m_bytes;
    std::vector<Entry> m_entries;
};
