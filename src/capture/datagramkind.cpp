/*
 * Classifies datagram bytes and reads values from them: a thermometer line is told by its fixed
 * eight-byte tail, a frame by its second byte, and anything else is a line.
 */
#include "datagramkind.h"

#include "core/frame97.h"

namespace {

// Sign, three digits, ".", digit, "C", CR.
constexpr qsizetype ThermometerTail = 8;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool endsAsThermometer(QByteArrayView b)
{
    if (b.size() < ThermometerTail)
        return false;
    const QByteArrayView t = b.last(ThermometerTail);
    return (t[0] == '+' || t[0] == '-') && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]) &&
           t[4] == '.' && isDigit(t[5]) && t[6] == 'C' && t[7] == '\r';
}

} // namespace

DatagramKind KindOf(QByteArrayView bytes)
{
    // The tail is tested first, so a reading whose second byte is at least the format byte still
    // counts as a thermometer.
    if (endsAsThermometer(bytes))
        return DatagramKind::Thermometer;
    if (bytes.size() >= 2 && quint8(bytes[1]) >= Frame97::Format)
        return DatagramKind::Frame;
    return DatagramKind::Line;
}

std::optional<double> ThermometerValue(QByteArrayView bytes)
{
    if (!endsAsThermometer(bytes))
        return std::nullopt;
    const QByteArrayView t = bytes.last(ThermometerTail);
    // For the tail "-012.5C\r", tenths come to 125 and the value to -12.5.
    const int tenths = (t[1] - '0') * 1000 + (t[2] - '0') * 100 + (t[3] - '0') * 10 + (t[5] - '0');
    return (t[0] == '-' ? -tenths : tenths) / 10.0;
}

FrameFields FieldsOf(QByteArrayView frame)
{
    FrameFields fields;
    if (frame.size() > Frame97::AddressOffset)
        fields.adr = quint8(frame[Frame97::AddressOffset]);
    if (frame.size() > Frame97::SignalOffset)
        fields.sig = quint8(frame[Frame97::SignalOffset]);
    // The instruction is there only when a byte of data or SUM follows it
    // besides SUM and CR.
    if (frame.size() > Frame97::MinimumLength)
        fields.inst = quint8(frame[Frame97::InstructionOffset]);
    return fields;
}

bool IsValidFrame(QByteArrayView bytes)
{
    // Only bytes that KindOf calls a frame are handed to the format-97 check.
    return KindOf(bytes) == DatagramKind::Frame && ValidateFrame97(bytes) == Frame97Ok;
}
