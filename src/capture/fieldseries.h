#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

struct Datagram;

// How the bytes of a field are read: whole numbers, unsigned or signed, of
// one, two or four bytes, high byte first; DALLAS is a signed 16-bit number
// in 1/32 °C.
enum class FieldType
{
    U8,
    S8,
    U16,
    S16,
    U32,
    S32,
    Dallas
};

[[nodiscard]] QString FieldTypeName(FieldType type);
[[nodiscard]] std::optional<FieldType> FieldTypeFromName(QStringView name);
[[nodiscard]] int FieldTypeBytes(FieldType type);

// A value the plot draws from the answers of a device: the field at a byte
// offset into the SDATA of the valid Rx frames from an address (and, when
// given, with a signature and an instruction), times the scale plus the
// offset.
struct FieldSeries
{
    QString name;
    // The colour to draw it in, as #rrggbb.
    QString colour;
    quint8 adr = 0;
    std::optional<quint8> sig;
    std::optional<quint8> inst;
    int dataOffset = 0;
    FieldType type = FieldType::U8;
    double scale = 1;
    double offset = 0;

    // The value the datagram gives, or none when it is not such a frame or
    // its data is too short.
    [[nodiscard]] std::optional<double> valueOf(const Datagram &datagram) const;

    friend bool operator==(const FieldSeries &, const FieldSeries &) = default;
};

// Reads a series' SIG or INST as typed or kept: empty text for any; decimal,
// or hexadecimal after "0x". False, leaving `byte` alone, when the text is
// no byte.
[[nodiscard]] bool ParseOptionalByte(const QString &text, std::optional<quint8> &byte);

// Reads the field of the type at the start of the bytes, which must hold it.
[[nodiscard]] double ReadField(QByteArrayView bytes, FieldType type);
