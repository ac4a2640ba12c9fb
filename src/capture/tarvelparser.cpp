/*
 * Cuts each direction's byte stream into datagrams. ProcessData appends the bytes to that
 * direction's PendingBuffer, then repeatedly asks cutStep for the next cut, and cutOff hands each
 * cut to the builder and consumes it, until no rule matches. A forced hand-over skips the rules
 * and makes everything pending one datagram. PendingBuffer avoids moving bytes by advancing a head
 * index, remembers how far it has searched for a CR, and counts every byte that has left it in its
 * offset. WaitingFor reads the same leading bytes to tell which rule the pending bytes wait on.
 */
#include "tarvelparser.h"

#include "core/frame97.h"

#include <QDateTime>

#include <cstring>

namespace {
constexpr char CarriageReturn = 13;
// Clearing releases a buffer whose capacity grew past 1 MiB (1 << 20 bytes) and keeps a smaller
// one's allocation for reuse.
constexpr qsizetype KeptCapacity = 1 << 20;

// Checks only fixed positions before the CR: a sign seven bytes back, a '.' three back and a 'C'
// just before it. For "+025.3C" with its CR at position 7, these are positions 0, 4 and 6; the
// digits are not checked.
bool isThermometerLine(QByteArrayView b, qsizetype crPosition)
{
    const qsizetype p = crPosition;
    return p >= 7 && (b[p - 7] == '+' || b[p - 7] == '-') && b[p - 3] == '.' && b[p - 1] == 'C';
}
} // namespace

void TTarvelParser::PendingBuffer::consume(qsizetype count)
{
    m_offset += quint64(count);
    m_head += count;
    // The remembered search point counts from the head, so it moves back with it. A cut through
    // the CR (cr + 1 bytes) would take it below 0, hence the floor.
    m_noCarriageReturnBefore = std::max<qsizetype>(0, m_noCarriageReturnBefore - count);
    // With nothing left, clear() adds no bytes to the offset because head equals size, and it
    // drops an oversized allocation.
    if (m_head == m_bytes.size()) {
        clear();
    } else if (m_head > m_bytes.size() / 2) {
        // Moving the rest down only when it is the smaller half keeps cutting
        // many datagrams off one hand-over linear.
        m_bytes.remove(0, m_head);
        m_head = 0;
    }
}

void TTarvelParser::PendingBuffer::clear()
{
    // Unconsumed bytes count as having left, so the offset stays the stream position of the next
    // byte appended.
    m_offset += quint64(m_bytes.size() - m_head);
    if (m_bytes.capacity() > KeptCapacity)
        m_bytes = QByteArray();
    else
        m_bytes.resize(0);
    m_head = 0;
    m_noCarriageReturnBefore = 0;
}

qsizetype TTarvelParser::PendingBuffer::firstCarriageReturn()
{
    const QByteArrayView b = bytes();
    const qsizetype from = m_noCarriageReturnBefore;
    const void *found = std::memchr(b.data() + from, CarriageReturn, std::size_t(b.size() - from));
    if (!found) {
        m_noCarriageReturnBefore = b.size();
        return -1;
    }
    // Remembering the CR's own position lets later calls return it at once until a cut consumes
    // it.
    m_noCarriageReturnBefore = static_cast<const char *>(found) - b.data();
    return m_noCarriageReturnBefore;
}

QByteArrayView TTarvelParser::pending(Direction direction) const
{
    return m_pending[std::size_t(direction)].bytes();
}

quint64 TTarvelParser::pendingOffset(Direction direction) const
{
    return m_pending[std::size_t(direction)].offset();
}

TTarvelParser::Cut TTarvelParser::cutStep(PendingBuffer &buffer)
{
    const QByteArrayView b = buffer.bytes();
    const qsizetype n = b.size();
    // Gives a zero-length cut, which ends ProcessData's loop.
    if (n < MinimumCutLength)
        return {};
    const auto second = static_cast<quint8>(b[Frame97::FormatOffset]);
    // The byte at FormatOffset chooses the rule: 1 to 96 means a text line.
    if (second >= 1 && second <= 96) {
        // Line rule; without a CR the thermometer rule cannot match either.
        const qsizetype cr = buffer.firstCarriageReturn();
        return cr < 0 ? Cut{} : Cut{cr + 1, true};
    }
    if (second >= Frame97::Format) {
        const qsizetype total = Frame97::LengthField(b) + Frame97::HeaderLength;
        // A complete frame is cut at its measured length even when validation fails; it is then
        // marked invalid rather than held back.
        if (n >= total)
            return Cut{total, ValidateFrame97(b.first(total)) == Frame97Ok};
    }
    // Reached for a byte of 0, a byte between 96 and Format, or a frame not yet complete; a
    // thermometer line is cut even then.
    const qsizetype cr = buffer.firstCarriageReturn();
    if (cr >= 0 && isThermometerLine(b, cr))
        return Cut{cr + 1, true};
    return {};
}

// The rules in the order cutStep() tries them; a thermometer line ends in
// a CR as any line does, and the frame rule tries it too.
PendingWait TTarvelParser::WaitingFor(QByteArrayView pending)
{
    using Kind = PendingWait::Kind;
    if (pending.isEmpty())
        return {};
    if (pending.size() < MinimumCutLength)
        return {Kind::MoreBytes};
    const auto second = static_cast<quint8>(pending[Frame97::FormatOffset]);
    // A 0 byte fits neither the line rule nor the frame rule.
    if (second == 0)
        return {Kind::NoRule};
    if (second < Frame97::Format)
        return {Kind::EndOfLine};
    // Reports the whole length the frame will have, header included.
    return {Kind::Frame, Frame97::LengthField(pending) + Frame97::HeaderLength};
}

void TTarvelParser::cutOff(PendingBuffer &buffer, Direction direction, Cut cut, qint64 time,
                           DatagramBatchBuilder &out)
{
    // Appended before consume(), which may move the rest down or release it and so invalidate the
    // view.
    out.append(direction, buffer.bytes().first(cut.length), cut.valid, time);
    buffer.consume(cut.length);
}

void TTarvelParser::ProcessData(QByteArrayView data, Direction direction, bool force,
                                DatagramBatchBuilder &cut)
{
    ProcessData(data, direction, force, QDateTime::currentMSecsSinceEpoch(), cut);
}

void TTarvelParser::ProcessData(QByteArrayView data, Direction direction, bool force, qint64 time,
                                DatagramBatchBuilder &cut)
{
    // Empty data changes nothing unless forced. A forced empty hand-over still flushes the Rx
    // buffer, but not the Tx one.
    if (data.isEmpty() && (!force || direction == Direction::Tx))
        return;
    PendingBuffer &pending = buffer(direction);
    pending.append(data);
    if (force) {
        const QByteArrayView whole = pending.bytes();
        // Forced: the whole pending buffer becomes one datagram, valid only if it checks as a
        // complete frame.
        if (!whole.isEmpty())
            cutOff(pending, direction, Cut{whole.size(), ValidateFrame97(whole) == Frame97Ok}, time,
                   cut);
    } else {
        // Each cut consumes its length, so the loop ends once cutStep finds nothing more, and a
        // partial datagram stays pending.
        for (Cut step = cutStep(pending); step.length > 0; step = cutStep(pending))
            cutOff(pending, direction, step, time, cut);
    }
}

void TTarvelParser::Clear()
{
    for (PendingBuffer &pending : m_pending)
        pending.clear();
}

void TTarvelParser::Clear(Direction direction)
{
    buffer(direction).clear();
}
