/*
 * Writes a series as attributes of an XML node and reads it back, checking every number before a
 * series is returned.
 */
#include "fieldseriesnode.h"

#include <QString>

namespace {

void write(pugi::xml_node node, const char *name, const QString &value)
{
    node.append_attribute(name) = value.toUtf8().constData();
}

QString read(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

std::optional<int> readInt(const pugi::xml_node &node, const char *name, int low, int high)
{
    bool ok = false;
    const int value = read(node, name).toInt(&ok);
    // Text that is no whole number, or that lies outside low to high, gives none; a missing
    // attribute reads as empty text and so also gives none.
    return ok && value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> readDouble(const pugi::xml_node &node, const char *name, double fallback)
{
    // A missing scale or offset takes its default, but one that is present and unreadable makes
    // the whole series unreadable.
    if (!node.attribute(name))
        return fallback;
    bool ok = false;
    const double value = read(node, name).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

void WriteFieldSeries(pugi::xml_node node, const FieldSeries &series)
{
    write(node, "name", series.name);
    write(node, "colour", series.colour);
    write(node, "adr", QString::number(series.adr));
    if (series.sig)
        write(node, "sig", QString::number(*series.sig));
    if (series.inst)
        write(node, "inst", QString::number(*series.inst));
    write(node, "dataOffset", QString::number(series.dataOffset));
    write(node, "type", FieldTypeName(series.type));
    // Seventeen significant digits let a double read back as the same value.
    write(node, "scale", QString::number(series.scale, 'g', 17));
    write(node, "valueOffset", QString::number(series.offset, 'g', 17));
}

std::optional<FieldSeries> ReadFieldSeries(const pugi::xml_node &node)
{
    const std::optional<int> adr = readInt(node, "adr", 0, 255);
    const std::optional<int> dataOffset = readInt(node, "dataOffset", 0, 65535);
    FieldSeries series;
    // A missing sig or inst reads as empty text, which ParseOptionalByte takes as any.
    const bool bytesRead = ParseOptionalByte(read(node, "sig"), series.sig) &&
                           ParseOptionalByte(read(node, "inst"), series.inst);
    const std::optional<FieldType> type = FieldTypeFromName(read(node, "type"));
    const std::optional<double> scale = readDouble(node, "scale", 1);
    const std::optional<double> offset = readDouble(node, "valueOffset", 0);
    // Apart from sig and inst, nothing is assigned until every attribute has read well.
    if (!adr || !dataOffset || !bytesRead || !type || !scale || !offset)
        return std::nullopt;
    // Name and colour are taken as they stand, unchecked.
    series.name = read(node, "name");
    series.colour = read(node, "colour");
    series.adr = quint8(*adr);
    series.dataOffset = *dataOffset;
    series.type = *type;
    series.scale = *scale;
    series.offset = *offset;
    return series;
}
