#include "presetcopy.h"

#include "core/byteformat.h"
#include "core/codepage.h"
#include "framepaket.h"

namespace {

// The hex text of a frame has two characters per byte.
constexpr qsizetype HexDigits = 2;

// The two characters of the byte at the offset; fewer at the end.
QString pair(QStringView data, qsizetype byteOffset)
{
    return data.mid(byteOffset * HexDigits, HexDigits).toString();
}

QString group(QStringView data, qsizetype byteOffset)
{
    return QStringLiteral("{$") + pair(data, byteOffset) + QStringLiteral("}");
}

// The text holds both characters of the byte at the offset.
bool holds(QStringView data, qsizetype byteOffset)
{
    return data.size() >= (byteOffset + 1) * HexDigits;
}

} // namespace

void LoadPresetIntoEditor(TfrPaket &editor, QStringView data)
{
    for (int row = 0; row < TfrPaket::RowCount; ++row)
        editor.setRowText(row, QString());
    using namespace Frame97;
    // A field is copied when the text holds all of its bytes.
    if (holds(data, PrefixOffset)) {
        const QByteArray prefix = HexToBytes(data.first(HexDigits));
        editor.setRowText(TfrPaket::RowPRE,
                          QString(CodePage::toChar(static_cast<quint8>(prefix.front()))));
    }
    if (holds(data, FormatOffset))
        editor.setRowText(TfrPaket::RowFRM, group(data, FormatOffset));
    if (holds(data, LengthOffset + 1))
        editor.setRowText(TfrPaket::RowLEN, QStringLiteral("{$") + pair(data, LengthOffset) +
                                                QStringLiteral(",$") +
                                                pair(data, LengthOffset + 1) + QStringLiteral("}"));
    if (holds(data, AddressOffset))
        editor.setRowText(TfrPaket::RowADR, group(data, AddressOffset));
    if (holds(data, SignalOffset))
        editor.setRowText(TfrPaket::RowSIG, group(data, SignalOffset));
    if (holds(data, InstructionOffset))
        editor.setRowText(TfrPaket::RowINST, group(data, InstructionOffset));

    // Data: every whole byte after INST that leaves SUM and CR behind it.
    qsizetype offset = DataOffset;
    QString bytes = QStringLiteral("{");
    while ((offset + TrailerLength) * HexDigits < data.size()) {
        if (bytes.size() > 1)
            bytes += u',';
        bytes += QStringLiteral("$") + pair(data, offset);
        ++offset;
    }
    bytes += u'}';
    if (bytes != QStringLiteral("{}"))
        editor.setRowText(TfrPaket::RowSDATA, bytes);
    if (holds(data, offset))
        editor.setRowText(TfrPaket::RowSUM, group(data, offset));
    if (holds(data, offset + 1))
        editor.setRowText(TfrPaket::RowCR, group(data, offset + 1));
}
