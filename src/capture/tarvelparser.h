#pragma once

#include "datagrambatch.h"
#include "pendingwait.h"

#include <QByteArray>
#include <QString>

#include <array>

// Cuts the byte streams of both directions into datagrams: lines ending in
// CR, format-97 frames measured by their length field, and thermometer lines
// such as "+025.3C" CR. Bytes that form no datagram yet wait in a pending
// buffer of their direction; a forced hand-over makes the whole buffer one
// datagram. The splitter keeps no datagrams: each hand-over puts the ones it
// cut into the caller's builder.
class TTarvelParser
{
public:
    // Buffers shorter than this are never cut: they wait for more bytes.
    static constexpr qsizetype MinimumCutLength = 5;

    // What the bytes, the whole pending buffer of a direction, wait for.
    [[nodiscard]] static PendingWait WaitingFor(QByteArrayView pending);

    // Hands bytes of one direction over and appends the datagrams cut to
    // `cut`. Every datagram cut is stamped with the time of the hand-over
    // that completed it: now, or the time given (Datagram::NoTime for none).
    void ProcessData(QByteArrayView data, Direction direction, bool force,
                     DatagramBatchBuilder &cut);
    void ProcessData(QByteArrayView data, Direction direction, bool force, qint64 time,
                     DatagramBatchBuilder &cut);

    // Empties both pending buffers, or the one of a direction.
    void Clear();
    void Clear(Direction direction);

    [[nodiscard]] QByteArrayView pending(Direction direction) const;
    // How many bytes of the direction have left its pending buffer so far
    // (cut, flushed or cleared): the stream position of the buffer's first
    // byte. Lets a display append what is new instead of redrawing it all.
    [[nodiscard]] quint64 pendingOffset(Direction direction) const;

private:
    class PendingBuffer
    {
    public:
        [[nodiscard]] QByteArrayView bytes() const
        {
            return QByteArrayView(m_bytes).sliced(m_head);
        }
        void append(QByteArrayView data) { m_bytes.append(data); }
        void consume(qsizetype count);
        void clear();
        [[nodiscard]] quint64 offset() const { return m_offset; }
        // Position of the first CR, remembering how far it has looked so that
        // a buffer growing a byte at a time is never searched again.
        [[nodiscard]] qsizetype firstCarriageReturn();

    private:
        QByteArray m_bytes;
        qsizetype m_head = 0;
        qsizetype m_noCarriageReturnBefore = 0;
        quint64 m_offset = 0;
    };

    struct Cut
    {
        qsizetype length = 0;
        bool valid = false;
    };

    [[nodiscard]] static Cut cutStep(PendingBuffer &buffer);
    static void cutOff(PendingBuffer &buffer, Direction direction, Cut cut, qint64 time,
                       DatagramBatchBuilder &out);
    PendingBuffer &buffer(Direction direction) { return m_pending[std::size_t(direction)]; }

    std::array<PendingBuffer, 2> m_pending;
};
