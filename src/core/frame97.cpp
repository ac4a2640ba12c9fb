/*
 * Checks format-97 frames and maps byte positions to field names, taking every position from the
 * Frame97 constants. ValidateFrame97 returns at the first failing check, using LengthField and
 * FrameChecksum.
 */
#include "frame97.h"

quint8 FrameChecksum(QByteArrayView bytes) noexcept
{
    // The sum wraps at 256: bytes 0xF0 and 0x20 give 0x10, so the checksum is 0xFF - 0x10 = 0xEF.
    quint8 sum = 0;
    for (char byte : bytes)
        sum = static_cast<quint8>(sum + static_cast<quint8>(byte));
    return static_cast<quint8>(0xFF - sum);
}

quint8 ValidateFrame97(QByteArrayView frame) noexcept
{
    const qsizetype n = frame.size();
    // Checking the size first keeps the reads of the length field and of bytes n - 2 and n - 1
    // inside the frame.
    if (n < Frame97::MinimumLength)
        return Frame97TooShort;
    const auto at = [&](qsizetype i) { return static_cast<quint8>(frame[i]); };
    if (frame[0] != Frame97::Prefix)
        return Frame97BadPrefix;
    if (at(1) != Frame97::Format)
        return Frame97BadFormat;
    // LEN counts the bytes after it, so a 12-byte frame must carry 8.
    if (Frame97::LengthField(frame) != n - Frame97::HeaderLength)
        return Frame97BadLength;
    // The checksum covers every byte before SUM, prefix included.
    if (at(n - 2) != FrameChecksum(frame.first(n - 2)))
        return Frame97BadChecksum;
    if (at(n - 1) != Frame97::CarriageReturn)
        return Frame97BadTerminator;
    return Frame97Ok;
}

namespace Frame97 {

QStringView FieldName(Field field) noexcept
{
    // The names follow the Field order, so the enum's value indexes them.
    static constexpr QStringView Names[FieldCount] = {u"PRE",  u"FRM",   u"LEN", u"ADR", u"SIG",
                                                      u"INST", u"SDATA", u"SUM", u"CR"};
    return Names[int(field)];
}

Field FieldAt(qint64 index, qint64 size) noexcept
{
    if (index < LengthOffset)
        return index == PrefixOffset ? Field::PRE : Field::FRM;
    if (index < AddressOffset)
        return Field::LEN;
    if (index < DataOffset)
        return index == AddressOffset  ? Field::ADR
               : index == SignalOffset ? Field::SIG
                                       : Field::INST;
    if (index < size - TrailerLength)
        return Field::SDATA;
    return index == size - TrailerLength ? Field::SUM : Field::CR;
}

int LengthField(QByteArrayView frame) noexcept
{
    return static_cast<quint8>(frame[LengthOffset]) * 256 +
           static_cast<quint8>(frame[LengthOffset + 1]);
}

} // namespace Frame97
