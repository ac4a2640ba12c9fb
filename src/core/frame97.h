#pragma once

#include <QByteArrayView>
#include <QStringView>

// Format-97 frames: "*", 97, LEN (big endian, count of the bytes after it),
// ADR, SIG, INST, data, SUM, CR. Everything that knows where a field lies
// takes it from here.
namespace Frame97 {
constexpr char Prefix = '*';
constexpr quint8 Format = 97;
constexpr quint8 CarriageReturn = 13;
constexpr int MinimumLength = 8;
constexpr int MaximumLength = 65535;

// Byte offsets of the fields before the data.
constexpr int PrefixOffset = 0;
constexpr int FormatOffset = 1;
constexpr int LengthOffset = 2; // two bytes, high byte first
constexpr int AddressOffset = 4;
constexpr int SignalOffset = 5;
constexpr int InstructionOffset = 6;
constexpr int DataOffset = 7;
// PRE, FRM and LEN: the bytes the length field does not count.
constexpr int HeaderLength = 4;
// SUM and CR after the data.
constexpr int TrailerLength = 2;

// The fields in frame order, as the packet editor lists them (LEN is one
// field of two bytes, SDATA the data).
enum class Field
{
    PRE,
    FRM,
    LEN,
    ADR,
    SIG,
    INST,
    SDATA,
    SUM,
    CR
};
constexpr int FieldCount = 9;

[[nodiscard]] QStringView FieldName(Field field) noexcept;
// The field that byte `index` of a frame of `size` bytes belongs to; the
// data runs from DataOffset to the SUM byte.
[[nodiscard]] Field FieldAt(qint64 index, qint64 size) noexcept;
// The value of the length field; the frame must hold at least HeaderLength bytes.
[[nodiscard]] int LengthField(QByteArrayView frame) noexcept;
} // namespace Frame97

// The frame checksum: 255 minus the 8-bit sum of the bytes.
[[nodiscard]] quint8 FrameChecksum(QByteArrayView bytes) noexcept;

// Validation result codes, in the order the checks run: the first failing
// check decides.
enum Frame97Fault : quint8
{
    Frame97Ok = 0,
    Frame97TooShort = 1,
    Frame97BadPrefix = 2,
    Frame97BadFormat = 3,
    Frame97BadLength = 4,
    Frame97BadChecksum = 5,
    Frame97BadTerminator = 6,
};

// 0 for a correct format-97 frame, else the code of the first fault.
[[nodiscard]] quint8 ValidateFrame97(QByteArrayView frame) noexcept;
