/*
 * PcapngScanner reads a pcapng file through a sliding window of file bytes and hands its datagrams
 * over one at a time. next() makes sure a block's 12-byte frame is in the window, learns the byte
 * order from each section header, and checks the block's two length fields. It then hands the body
 * to readBlock(), which picks the section, interface or packet reader. takePiece() turns each
 * exported-PDU packet into a pending datagram and moves the previous one to m_ready only when a
 * new, non-continued piece arrives or the file ends. A damaged or cut-off block makes dropRest()
 * end the reading, and the skipped blocks, link types and damaged packets are counted for notes().
 */
#include "pcapngscanner.h"

#include "core/apperror.h"
#include "datagram.h"
#include "pcapngformat.h"

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The least fill() reads at once, so that a run of small blocks does not cost a file read each.
constexpr qsizetype PieceBytes = 1 << 20;
// Type and length before a block's body, the length again after it.
constexpr qsizetype BlockFrame = 12;
// The fixed fields of an enhanced packet block before its data: interface id, the timestamp's high
// and low halves, captured length and original length, five 32-bit words.
constexpr qsizetype PacketHeader = 20;

// Rounds up to a multiple of 4, as pcapng pads its fields: 5 becomes 8, 8 stays 8, and 0 stays 0.
constexpr qsizetype paddedTo4(qsizetype size)
{
    return (size + 3) & ~qsizetype(3);
}

// Exported-PDU tags are big-endian in every section, so this ignores m_swapped.
quint16 big16(const char *at)
{
    return qFromBigEndian<quint16>(at);
}

QString readFailure(const QFile &file)
{
    return QStringLiteral("Cannot read file \"%1\". %2").arg(file.fileName(), file.errorString());
}

} // namespace

// The first four bytes are read in host order, and 0x0A0D0D0A has the same bytes either way round,
// so a file in either byte order passes. A file that cannot be opened, or is shorter than four
// bytes, is not pcapng.
bool PcapngScanner::IsPcapng(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    quint32 type = 0;
    return file.read(reinterpret_cast<char *>(&type), sizeof type) == sizeof type &&
           type == Pcapng::SectionHeaderBlock;
}

PcapngScanner::PcapngScanner(const QString &fileName) : m_file(fileName)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw AppError(readFailure(m_file));
    // The size is taken once; next() compares each block's end against it before reading the
    // block.
    m_size = m_file.size();
}

// memcpy reads from any alignment in the window; the value is swapped when the current section's
// byte order differs from the host's.
quint16 PcapngScanner::u16(const char *at) const
{
    quint16 value;
    std::memcpy(&value, at, sizeof value);
    return m_swapped ? qbswap(value) : value;
}

quint32 PcapngScanner::u32(const char *at) const
{
    quint32 value;
    std::memcpy(&value, at, sizeof value);
    return m_swapped ? qbswap(value) : value;
}

// Before reading, the consumed bytes before m_at are dropped and m_windowOffset moves on by the
// same amount, so m_windowOffset + m_at stays a file offset. For example, with m_at 900, a window
// of 1000 bytes and 300 wanted, 100 bytes stay and max(200, PieceBytes) more are asked for. A
// short read keeps what came, and the result is false only when fewer than `bytes` are there in
// the end.
bool PcapngScanner::fill(qsizetype bytes)
{
    if (m_window.size() - m_at >= bytes)
        return true;
    m_window.remove(0, m_at);
    m_windowOffset += m_at;
    m_at = 0;
    const qsizetype have = m_window.size();
    const qsizetype wanted = qMax(bytes - have, PieceBytes);
    m_window.resize(have + wanted);
    const qint64 read = m_file.read(m_window.data() + have, wanted);
    if (read < 0)
        throw AppError(readFailure(m_file));
    m_window.resize(have + read);
    m_readPiece = true;
    return m_window.size() >= bytes;
}

// Everything from the current block to the end of the file counts as dropped, and m_offset is set
// to the file size so that bytesRead() reaches fileSize().
void PcapngScanner::dropRest()
{
    m_dropped = m_size - (m_windowOffset + m_at);
    m_offset = m_size;
    m_ended = true;
}

PcapngScanner::Step PcapngScanner::next()
{
    // Cleared so that a Read or End step never exposes the previous datagram as new.
    m_ready.present = false;
    for (;;) {
        // Once reading has ended, the last pending datagram is handed over by one more call, and
        // every call after that returns End.
        if (m_ended) {
            if (!m_pending.present)
                return Step::End;
            std::swap(m_ready, m_pending);
            m_pending.present = false;
            return Step::Datagram;
        }
        m_readPiece = false;
        // Fewer than 12 bytes left: leftover bytes are a cut-off tail and are dropped; with none
        // left the file ended cleanly.
        if (!fill(BlockFrame)) {
            if (m_window.size() > m_at)
                dropRest();
            else
                m_ended = true;
            continue;
        }
        const char *head = m_window.constData() + m_at;
        quint32 type = u32(head);
        if (type == Pcapng::SectionHeaderBlock) {
            // The section says in which byte order it, and its blocks, are.
            quint32 magic;
            // The magic is read raw at the start of the body, so comparing it with its swapped
            // form tells the section's order. m_swapped is set before the length below is read, so
            // this block's own length is already read in its order.
            std::memcpy(&magic, head + 8, sizeof magic);
            if (magic != Pcapng::ByteOrderMagic && magic != qbswap(Pcapng::ByteOrderMagic)) {
                dropRest();
                continue;
            }
            m_swapped = magic != Pcapng::ByteOrderMagic;
            type = Pcapng::SectionHeaderBlock;
        }
        const qint64 length = u32(head + 4);
        // The length must cover at least the frame, be a multiple of 4, end within the file and be
        // fully readable; otherwise the rest of the file is dropped.
        if (length < BlockFrame || length % 4 != 0 || m_windowOffset + m_at + length > m_size ||
            !fill(length)) {
            dropRest();
            continue;
        }
        // fill() may have moved or reallocated the window, so the pointer is taken again.
        head = m_window.constData() + m_at;
        // A block repeats its length in its last four bytes; a mismatch means the block is
        // damaged.
        if (u32(head + length - 4) != length) {
            dropRest();
            continue;
        }
        readBlock(type, QByteArrayView(head + 8, length - BlockFrame));
        m_at += length;
        m_offset = m_windowOffset + m_at;
        // Returns Datagram when this block completed the pending one, and Read when the file was
        // read so the caller can report progress. Otherwise it goes on to the next block without
        // returning.
        if (m_ready.present)
            return Step::Datagram;
        if (m_readPiece)
            return Step::Read;
    }
}

void PcapngScanner::readBlock(quint32 type, QByteArrayView body)
{
    switch (type) {
    case Pcapng::SectionHeaderBlock:
        readSection(body);
        break;
    case Pcapng::InterfaceBlock:
        readInterface(body);
        break;
    case Pcapng::EnhancedPacketBlock:
        readPacket(body);
        break;
    default:
        // Unknown block types are skipped and counted per type for notes().
        ++m_skippedBlocks[type];
        break;
    }
}

void PcapngScanner::readSection(QByteArrayView)
{
    // Interfaces are numbered afresh in each section.
    m_interfaces.clear();
}

// The link type is the body's first 16 bits; options begin after 8 bytes (link type, a reserved
// field, snap length). In if_tsresol (option 9) the top bit chooses powers of 2 over 10. For
// example, 0x89 means 2^9 units per second, and 6 means microseconds. A body under 8 bytes leaves
// link type 0, so its packets are counted as skipped.
void PcapngScanner::readInterface(QByteArrayView body)
{
    Interface interface;
    if (body.size() >= 8)
        interface.linkType = u16(body.data());
    for (qsizetype at = 8; at + 4 <= body.size();) {
        const quint16 code = u16(body.data() + at);
        const quint16 length = u16(body.data() + at + 2);
        if (code == Pcapng::OptionEnd || at + 4 + length > body.size())
            break;
        if (code == Pcapng::OptionTimestampResolution && length == 1) {
            const auto value = quint8(body[at + 4]);
            interface.binaryResolution = (value & 0x80) != 0;
            interface.resolution = value & 0x7F;
        }
        at += 4 + paddedTo4(length);
    }
    m_interfaces.append(interface);
}

void PcapngScanner::readPacket(QByteArrayView body)
{
    if (body.size() < PacketHeader) {
        ++m_damagedPackets;
        return;
    }
    const quint32 interfaceId = u32(body.data());
    // The timestamp is stored as its high 32 bits first, then its low 32 bits.
    const quint64 timestamp = (quint64(u32(body.data() + 4)) << 32) | u32(body.data() + 8);
    const qsizetype captured = u32(body.data() + 12);
    // The interface id must index an interface of the current section, and the padded packet data
    // must fit in the body.
    if (interfaceId >= quint32(m_interfaces.size()) ||
        PacketHeader + paddedTo4(captured) > body.size()) {
        ++m_damagedPackets;
        return;
    }
    const Interface &interface = m_interfaces.at(interfaceId);
    if (interface.linkType != Pcapng::UpperPduLinkType) {
        ++m_skippedLinkTypes[interface.linkType];
        return;
    }
    // The block's options begin after the padded packet data.
    takePiece(body.sliced(PacketHeader, captured), body.sliced(PacketHeader + paddedTo4(captured)),
              interface, timestamp);
}

// The packet must be a list of tags, each with a 16-bit code and a 16-bit length, closed by
// TagEnd; running out of bytes first counts the packet as damaged. Among direction tags of length
// 4, the last one wins.
void PcapngScanner::takePiece(QByteArrayView packet, QByteArrayView options,
                              const Interface &interface, quint64 timestamp)
{
    // The exported-PDU tags, big-endian whatever the section's order.
    int directionTag = -1;
    qsizetype at = 0;
    for (;;) {
        if (at + 4 > packet.size()) {
            ++m_damagedPackets;
            return;
        }
        const quint16 tag = big16(packet.data() + at);
        const quint16 length = big16(packet.data() + at + 2);
        at += 4;
        if (tag == Pcapng::TagEnd)
            break;
        if (at + length > packet.size()) {
            ++m_damagedPackets;
            return;
        }
        if (tag == Pcapng::TagDirection && length == 4)
            directionTag = int(qFromBigEndian<quint32>(packet.data() + at));
        at += length;
    }

    bool noTime = false;
    bool continued = false;
    quint32 flags = 0;
    bool hasFlags = false;
    // Only the comment and flags options matter here: the comments mark a datagram without a time
    // and a continued piece.
    for (qsizetype option = 0; option + 4 <= options.size();) {
        const quint16 code = u16(options.data() + option);
        const quint16 length = u16(options.data() + option + 2);
        if (code == Pcapng::OptionEnd || option + 4 + length > options.size())
            break;
        const QByteArrayView value = options.sliced(option + 4, length);
        if (code == Pcapng::OptionComment) {
            noTime = noTime || value == Pcapng::NoTimeComment;
            continued = continued || value == Pcapng::ContinuedComment;
        } else if (code == Pcapng::OptionFlags && length == 4) {
            flags = u32(value.data());
            hasFlags = true;
        }
        option += 4 + paddedTo4(length);
    }

    const QByteArrayView bytes = packet.sliced(at);
    // A continued piece joins the pending datagram; one with nothing pending starts a new datagram
    // instead.
    if (continued && m_pending.present) {
        m_pending.bytes.append(bytes);
        return;
    }
    // A new datagram shows the pending one whole, so it moves to m_ready for next() to return.
    if (m_pending.present) {
        std::swap(m_ready, m_pending);
        m_pending.present = false;
    }
    // The direction tag comes first: 0 means sent, and any other value received. Without a tag,
    // only an outbound epb_flags value means sent, and the default is received.
    Direction direction = Direction::Rx;
    if (directionTag >= 0)
        direction = quint32(directionTag) == Pcapng::DirectionSent ? Direction::Tx : Direction::Rx;
    else if (hasFlags && (flags & Pcapng::FlagsDirectionMask) == Pcapng::FlagsOutbound)
        direction = Direction::Tx;
    m_pending.bytes.resize(0);
    m_pending.bytes.append(bytes);
    m_pending.direction = direction;
    // A missing flags option leaves flags 0, so the datagram is valid.
    m_pending.valid = (flags & Pcapng::FlagsCrcError) == 0;
    m_pending.time = noTime ? Datagram::NoTime : milliseconds(timestamp, interface);
    m_pending.present = true;
}

// With binary resolution r, the whole seconds are units >> r and the fraction is scaled by 1000 >>
// r. For example, r 10 and units 2560 give 2 seconds plus 512*1000 >> 10 = 500, so 2500 ms. Above
// 53 bits, long double division is used instead.
qint64 PcapngScanner::milliseconds(quint64 timestamp, const Interface &interface) const
{
    const auto units = qint64(timestamp);
    const int resolution = interface.resolution;
    if (interface.binaryResolution) {
        if (resolution > 53)
            return qint64(static_cast<long double>(units) * 1000 / std::ldexp(1.0L, resolution));
        const qint64 whole = units >> resolution;
        const qint64 part = units & ((qint64(1) << resolution) - 1);
        return whole * 1000 + ((part * 1000) >> resolution);
    }
    // The decimal scale is 10^|resolution - 3|, capped at 10^18. At resolution 6, 1500000 units
    // divided by 1000 give 1500 ms; below 3 the units are multiplied instead.
    qint64 scale = 1;
    for (int i = 0; i < std::abs(resolution - 3) && i < 18; ++i)
        scale *= 10;
    if (resolution >= 3)
        return resolution - 3 > 18 ? 0 : units / scale;
    return units * scale;
}

// Gives one line per skipped block type (as eight hex digits), then one per skipped link type,
// each in ascending key order since QMap is sorted, then the damaged-packet count.
QStringList PcapngScanner::notes() const
{
    QStringList notes;
    for (auto it = m_skippedBlocks.cbegin(); it != m_skippedBlocks.cend(); ++it)
        notes << QStringLiteral("Skipped %1 block(s) of type 0x%2.")
                     .arg(it.value())
                     .arg(it.key(), 8, 16, QLatin1Char('0'));
    for (auto it = m_skippedLinkTypes.cbegin(); it != m_skippedLinkTypes.cend(); ++it)
        notes << QStringLiteral("Skipped %1 packet(s) of link type %2.")
                     .arg(it.value())
                     .arg(it.key());
    if (m_damagedPackets > 0)
        notes << QStringLiteral("Skipped %1 damaged packet(s).").arg(m_damagedPackets);
    return notes;
}
