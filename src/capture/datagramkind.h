#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// What a datagram is on the bus, one definition for every view of it (the
// devices panel, the command line's statistics, the Wireshark dissector
// follows the same rules):
// - a thermometer line ends with sign, three digits, ".", digit, "C", CR;
// - a frame has 2 bytes or more, its second byte is 97 or more, and it is
//   no thermometer line;
// - anything else is a line.
// The splitter's cutting and validation do not change by it.
enum class DatagramKind
{
    Frame,
    Thermometer,
    Line
};

[[nodiscard]] DatagramKind KindOf(QByteArrayView bytes);

// The value of a thermometer line, in °C: the signed decimal number in its
// six characters before "C" and CR; none for other datagrams.
[[nodiscard]] std::optional<double> ThermometerValue(QByteArrayView bytes);

// The fields of a frame, as its length allows: ADR at byte 4 (5 bytes or
// more), SIG at byte 5 (6 or more), INST at byte 6 (9 or more; an 8-byte
// frame has none).
struct FrameFields
{
    std::optional<quint8> adr;
    std::optional<quint8> sig;
    std::optional<quint8> inst;
};
[[nodiscard]] FrameFields FieldsOf(QByteArrayView frame);

// A frame the frame validation takes (the stored validity flag is not used).
[[nodiscard]] bool IsValidFrame(QByteArrayView bytes);
