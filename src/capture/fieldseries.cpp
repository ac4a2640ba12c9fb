/*
 * Names, sizes and reads the field types from one table, and picks a series' value out of a valid
 * received frame. The frame must come from the series' address and match its SIG and INST where
 * those are set, and the field must lie wholly within SDATA.
 */
#include "fieldseries.h"

#include "core/frame97.h"
#include "datagram.h"
#include "datagramkind.h"

#include <QtEndian>

#include <array>

namespace {

struct TypeName
{
    FieldType type;
    const char16_t *name;
    int bytes;
};

constexpr std::array<TypeName, 7> Types{{{FieldType::U8, u"u8", 1},
                                         {FieldType::S8, u"s8", 1},
                                         {FieldType::U16, u"u16", 2},
                                         {FieldType::S16, u"s16", 2},
                                         {FieldType::U32, u"u32", 4},
                                         {FieldType::S32, u"s32", 4},
                                         {FieldType::Dallas, u"DALLAS", 2}}};

const TypeName &entry(FieldType type)
{
    for (const TypeName &candidate : Types) {
        if (candidate.type == type)
            return candidate;
    }
    // A type missing from the table falls back to the first entry, u8.
    return Types.front();
}

// The thermometer's register counts 1/32 °C.
constexpr double DallasUnitsPerDegree = 32;

} // namespace

QString FieldTypeName(FieldType type)
{
    return QString::fromUtf16(entry(type).name);
}

std::optional<FieldType> FieldTypeFromName(QStringView name)
{
    for (const TypeName &candidate : Types) {
        // Names match in any case, so "dallas" reads as DALLAS.
        if (name.compare(QStringView(candidate.name), Qt::CaseInsensitive) == 0)
            return candidate.type;
    }
    return std::nullopt;
}

int FieldTypeBytes(FieldType type)
{
    return entry(type).bytes;
}

bool ParseOptionalByte(const QString &text, std::optional<quint8> &byte)
{
    if (text.trimmed().isEmpty()) {
        byte.reset();
        return true;
    }
    bool ok = false;
    // Base 0 reads "0x1F" as 31 and "200" as 200; "256" or "-1" is refused.
    const int value = text.trimmed().toInt(&ok, 0);
    if (!ok || value < 0 || value > 255)
        return false;
    byte = quint8(value);
    return true;
}

double ReadField(QByteArrayView bytes, FieldType type)
{
    const char *at = bytes.data();
    switch (type) {
    case FieldType::U8:
        return quint8(at[0]);
    case FieldType::S8:
        return qint8(at[0]);
    case FieldType::U16:
        return qFromBigEndian<quint16>(at);
    case FieldType::S16:
        return qFromBigEndian<qint16>(at);
    case FieldType::U32:
        return qFromBigEndian<quint32>(at);
    case FieldType::S32:
        return qFromBigEndian<qint32>(at);
    case FieldType::Dallas:
        // A raw 0xFFF0 reads as -16, which is -0.5 °C.
        return qFromBigEndian<qint16>(at) / DallasUnitsPerDegree;
    }
    return 0;
}

std::optional<double> FieldSeries::valueOf(const Datagram &datagram) const
{
    const QByteArrayView bytes = datagram.data;
    if (datagram.direction != Direction::Rx || !IsValidFrame(bytes))
        return std::nullopt;
    const FrameFields fields = FieldsOf(bytes);
    // A frame too short for ADR has no address and never matches; SIG and INST are compared only
    // when the series names them.
    if (fields.adr != adr || (sig && fields.sig != sig) || (inst && fields.inst != inst))
        return std::nullopt;
    // SDATA runs from after INST up to SUM.
    const qsizetype dataLength = bytes.size() - Frame97::DataOffset - Frame97::TrailerLength;
    const int width = FieldTypeBytes(type);
    // A u16 at dataOffset 3 needs at least 5 bytes of SDATA; a negative offset is refused.
    if (dataOffset < 0 || dataOffset + width > dataLength)
        return std::nullopt;
    // With scale 0.1 and offset -40, a raw 500 gives 10.
    return ReadField(bytes.sliced(Frame97::DataOffset + dataOffset, width), type) * scale + offset;
}
