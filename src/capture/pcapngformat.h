#pragma once

#include <QByteArray>
#include <QtGlobal>

struct Datagram;

// Captures in pcapng, as Wireshark reads them: a section header, one
// interface of link type 252 (exported PDUs, so that Wireshark hands each
// packet to the dissector named in it), then an enhanced packet block per
// datagram. Each packet is the exported-PDU tags (the dissector "tarvel",
// the direction) and then the datagram's bytes as they are. The block
// options carry what the bytes do not: the direction and the validity in
// `epb_flags`, and comments for a datagram without a time and for the pieces
// of a long one.
namespace Pcapng {
constexpr quint32 SectionHeaderBlock = 0x0A0D0D0A;
constexpr quint32 InterfaceBlock = 1;
constexpr quint32 EnhancedPacketBlock = 6;
constexpr quint32 ByteOrderMagic = 0x1A2B3C4D;
constexpr quint16 UpperPduLinkType = 252;

constexpr quint16 OptionEnd = 0;
constexpr quint16 OptionComment = 1;
constexpr quint16 OptionFlags = 2;
constexpr quint16 OptionTimestampResolution = 9;

// epb_flags: the direction in bits 0-1, a CRC error in bit 24.
constexpr quint32 FlagsInbound = 1;
constexpr quint32 FlagsOutbound = 2;
constexpr quint32 FlagsDirectionMask = 3;
constexpr quint32 FlagsCrcError = 1U << 24;

// Exported-PDU tags.
constexpr quint16 TagEnd = 0;
constexpr quint16 TagDissectorName = 12;
constexpr quint16 TagDirection = 35;
// Tag 35's values.
constexpr quint32 DirectionSent = 0;
constexpr quint32 DirectionReceived = 1;

// The largest packet Wireshark takes. A longer datagram is cut into pieces
// whose packets, tags included, stay within it.
constexpr qsizetype MaxPacketBytes = 262144;

constexpr const char *NoTimeComment = "no time";
constexpr const char *ContinuedComment = "continued";
} // namespace Pcapng

// The section header and the interface: what a file begins with.
void AppendPcapngHead(QByteArray &out);

// Writes one datagram as pcapng blocks, in pieces when it is long. Their
// time is the datagram's; one without a time takes `previousTime`, the time
// of the datagram before it (0 for the first), and says so in a comment.
// `previousTime` becomes the time written.
void AppendPcapngDatagram(QByteArray &out, const Datagram &datagram, qint64 &previousTime);

// The bytes of datagram data a piece holds at most.
[[nodiscard]] qsizetype PcapngPieceBytes();
