/*
 * Builds a pcapng byte stream in this machine's byte order. The stream opens with a section header
 * and one interface block of the upper-PDU link type. Each datagram follows as one enhanced packet
 * block per piece. Each packet opens with big-endian tags naming the dissector and the direction,
 * then holds the piece's bytes. Options add a comment and flags for the direction and an invalid
 * checksum.
 */
#include "pcapngformat.h"

#include "datagram.h"

#include <QtEndian>

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view DissectorName = "tarvel";

constexpr qsizetype paddedTo4(qsizetype size)
{
    // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
    return (size + 3) & ~qsizetype(3);
}

// Dissector name tag, direction tag, end tag.
constexpr qsizetype TagsBytes = 4 + paddedTo4(qsizetype(DissectorName.size())) + 4 + 4 + 4;

// Writes into a buffer sized beforehand, in the file's byte order (this
// machine's) or, for the tags, big-endian.
class BlockWriter
{
public:
    explicit BlockWriter(char *at) : m_at(at) {}

    void u16(quint16 value) { put(&value, sizeof value); }
    void u32(quint32 value) { put(&value, sizeof value); }
    void u64(quint64 value) { put(&value, sizeof value); }
    void big16(quint16 value) { u16(qToBigEndian(value)); }
    void big32(quint32 value) { u32(qToBigEndian(value)); }
    void bytes(const void *data, qsizetype size)
    {
        put(data, std::size_t(size));
        const qsizetype padding = paddedTo4(size) - size;
        // Zero padding keeps whatever follows on a 4-byte boundary; 6 bytes get 2.
        std::memset(m_at, 0, std::size_t(padding));
        m_at += padding;
    }
    void option(quint16 code, std::string_view text)
    {
        u16(code);
        u16(quint16(text.size()));
        bytes(text.data(), qsizetype(text.size()));
    }

    [[nodiscard]] char *at() const { return m_at; }

private:
    void put(const void *data, std::size_t size)
    {
        if (size > 0)
            std::memcpy(m_at, data, size);
        m_at += size;
    }

    char *m_at;
};

char *grow(QByteArray &out, qsizetype bytes)
{
    const qsizetype start = out.size();
    out.resize(start + bytes);
    return out.data() + start;
}

void appendPiece(QByteArray &out, const Datagram &datagram, QByteArrayView piece, qint64 time,
                 std::string_view comment)
{
    const qsizetype packetBytes = TagsBytes + piece.size();
    const qsizetype commentBytes = comment.empty() ? 0 : 4 + paddedTo4(qsizetype(comment.size()));
    const qsizetype optionsBytes = commentBytes + 8 + 4;
    // Seven 32-bit header words (28 bytes), the padded packet, options ending with flags (8) and
    // end (4), then the closing length (4); a 10-byte piece with no comment gives 28 + 36 + 12 + 4
    // = 80.
    const qsizetype blockBytes = 28 + paddedTo4(packetBytes) + optionsBytes + 4;

    BlockWriter block(grow(out, blockBytes));
    block.u32(Pcapng::EnhancedPacketBlock);
    block.u32(quint32(blockBytes));
    block.u32(0);
    // Microseconds, the resolution an interface has when it names none.
    const auto micros = quint64(time) * 1000;
    // The 64-bit count is written high half first, so 0x100000005 gives 1 then 5.
    block.u32(quint32(micros >> 32));
    block.u32(quint32(micros));
    block.u32(quint32(packetBytes));
    block.u32(quint32(packetBytes));

    const bool received = datagram.direction == Direction::Rx;
    block.big16(Pcapng::TagDissectorName);
    block.big16(quint16(paddedTo4(qsizetype(DissectorName.size()))));
    block.bytes(DissectorName.data(), qsizetype(DissectorName.size()));
    block.big16(Pcapng::TagDirection);
    block.big16(4);
    block.big32(received ? Pcapng::DirectionReceived : Pcapng::DirectionSent);
    block.big16(Pcapng::TagEnd);
    block.big16(0);
    block.bytes(piece.data(), piece.size());

    if (!comment.empty())
        block.option(Pcapng::OptionComment, comment);
    block.u16(Pcapng::OptionFlags);
    block.u16(4);
    block.u32((received ? Pcapng::FlagsInbound : Pcapng::FlagsOutbound) |
              (datagram.valid ? 0 : Pcapng::FlagsCrcError));
    block.u16(Pcapng::OptionEnd);
    block.u16(0);
    // The total length closes the block as well as opening it.
    block.u32(quint32(blockBytes));
}

} // namespace

qsizetype PcapngPieceBytes()
{
    // A piece plus the tags fills the largest packet exactly.
    return Pcapng::MaxPacketBytes - TagsBytes;
}

void AppendPcapngHead(QByteArray &out)
{
    constexpr qsizetype SectionBytes = 28;
    constexpr qsizetype InterfaceBytes = 20;
    BlockWriter block(grow(out, SectionBytes + InterfaceBytes));
    block.u32(Pcapng::SectionHeaderBlock);
    block.u32(SectionBytes);
    block.u32(Pcapng::ByteOrderMagic);
    block.u16(1);
    block.u16(0);
    // The section's length is not known while it is written.
    block.u64(~quint64(0));
    block.u32(SectionBytes);

    block.u32(Pcapng::InterfaceBlock);
    block.u32(InterfaceBytes);
    block.u16(Pcapng::UpperPduLinkType);
    block.u16(0);
    // No snapshot length: a piece is never cut.
    block.u32(0);
    block.u32(InterfaceBytes);
}

void AppendPcapngDatagram(QByteArray &out, const Datagram &datagram, qint64 &previousTime)
{
    const bool timed = datagram.hasTime();
    if (timed)
        previousTime = datagram.time;
    const QByteArrayView bytes = datagram.data;
    const qsizetype pieceBytes = PcapngPieceBytes();
    qsizetype at = 0;
    // The do-while writes one block even for an empty datagram; a datagram of 2P + 1 bytes, with P
    // the piece size, becomes pieces of P, P and 1.
    do {
        const QByteArrayView piece = bytes.sliced(at, qMin(pieceBytes, bytes.size() - at));
        std::string_view comment;
        // Only the first piece says that a datagram is untimed; each later piece is marked as
        // continued.
        if (at > 0)
            comment = Pcapng::ContinuedComment;
        else if (!timed)
            comment = Pcapng::NoTimeComment;
        appendPiece(out, datagram, piece, previousTime, comment);
        at += piece.size();
    } while (at < bytes.size());
}
