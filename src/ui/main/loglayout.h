#pragma once

#include <QDebug>
#include <QRect>
#include <QString>

#include <optional>

class QFont;

// The byte under the mouse in the log view. Row is the row index in the
// view, or -1 when the mouse is over no row; Shown tells whether the outline
// has been painted since the item was set.
struct TMouseCursorItem
{
    qint64 Index = 0;
    int Column = 0;
    int Line = 0;
    QRect HexRect;
    QRect CharRect;
    quint8 ByteValue = 0;
    qint64 Row = -1;
    bool Valid = false;
    bool Shown = false;

    friend bool operator==(const TMouseCursorItem &, const TMouseCursorItem &) = default;
};

QDebug operator<<(QDebug debug, const TMouseCursorItem &item);

// Where the pointer falls inside a row: the byte's position in the row's
// data, in its drawn line and the line within the row.
struct LogByteHit
{
    qint64 Index = 0;
    int Column = 0;
    int Line = 0;
    bool Valid = false;

    friend bool operator==(const LogByteHit &, const LogByteHit &) = default;
};

QDebug operator<<(QDebug debug, const LogByteHit &hit);

// Geometry of the log view, without any drawing: the column widths for a
// client width, the height of a row, the position of every byte and the byte
// under a point. Coordinates are the view's, x from its left edge; a row is
// given by the y of its top edge.
//
// Each byte takes three hex digit cells (two digits and a gap) in the hex
// column and one cell in the character column. A row is as high as a whole
// number of 16-pixel lines. The gutter at the left shows the row numbers; it
// widens from its least width when the numbers need more room, and by the
// time column's width while times are shown.
class LogLayout
{
public:
    // The gutter's least width.
    static constexpr int GutterWidth = 35;
    // Left edge of the row number in the gutter.
    static constexpr int RowNumberX = 5;
    // Room right of a row number that outgrew the least width.
    static constexpr int RowNumberMargin = 4;
    static constexpr int LineHeight = 16;

    LogLayout() : LogLayout(7, 11) {}
    // A is the width of one hex digit cell, B of one character cell; a row
    // number takes digitWidth pixels a digit.
    LogLayout(int hexCharWidth, int charCellWidth, qreal digitWidth = 6);

    // The cell widths of a font: "_" and "W", each plus one pixel; and its
    // widest decimal digit.
    [[nodiscard]] static LogLayout fromFont(const QFont &font);

    // Lays the columns out for the view's client width.
    void setClientWidth(int width);
    // Makes the gutter wide enough for the numbers of that many rows (0 to
    // rowCount - 1) and lays the columns out again.
    void setRowCount(quint64 rowCount);
    // The gutter's width for the numbers of that many rows.
    [[nodiscard]] int gutterWidthFor(quint64 rowCount) const;
    // The time column at the gutter's right, 0 when times are not shown;
    // lays the columns out again.
    void setTimeWidth(int width);
    [[nodiscard]] int timeWidth() const { return m_timeWidth; }
    // Left edge of a row's time.
    [[nodiscard]] int timeX() const { return m_gutterWidth - m_deltaWidth - m_timeWidth + 2; }
    // The Δt column right of the time, 0 when it is not shown; lays the
    // columns out again.
    void setDeltaWidth(int width);
    [[nodiscard]] int deltaWidth() const { return m_deltaWidth; }
    [[nodiscard]] int deltaX() const { return m_gutterWidth - m_deltaWidth + 2; }
    // Room for "99999 ms" in the font.
    [[nodiscard]] static int deltaWidthFor(const QFont &font);
    // Room for a local time "HH:MM:SS.mmm" in the font.
    [[nodiscard]] static int timeWidthFor(const QFont &font);
    // The row's time as the time column shows it, in local time; empty for none.
    [[nodiscard]] static QString timeText(qint64 msecsSinceEpoch);
    // The gap between two datagrams' times for the byte hint, e.g. "+1.250 s";
    // empty when either has no time.
    [[nodiscard]] static QString gapText(qint64 previous, qint64 current);

    [[nodiscard]] int clientWidth() const { return m_clientWidth; }
    [[nodiscard]] int hexCharWidth() const { return m_hexCharWidth; }
    [[nodiscard]] int charCellWidth() const { return m_charCellWidth; }
    [[nodiscard]] int gutterWidth() const { return m_gutterWidth; }
    [[nodiscard]] int hexAreaWidth() const { return m_hexAreaWidth; }
    [[nodiscard]] int charAreaWidth() const { return m_charAreaWidth; }
    // How many bytes are drawn on one line of a row (at least one).
    [[nodiscard]] int bytesPerLine() const { return m_bytesPerLine; }

    // Lines drawn for a row of byteCount bytes.
    [[nodiscard]] qint64 drawnLineCount(qint64 byteCount) const;
    // Lines a row of byteCount bytes is high: the measure by hex digit cells,
    // which can leave an empty band under the last drawn line, but never
    // fewer lines than are drawn.
    [[nodiscard]] qint64 lineCount(qint64 byteCount) const;
    [[nodiscard]] qint64 rowHeight(qint64 byteCount) const
    {
        return lineCount(byteCount) * LineHeight;
    }

    // Left edge of the first digit of the byte in a column of its line, and
    // left edge of its character cell.
    [[nodiscard]] int hexX(int column) const
    {
        return 2 + m_gutterWidth + 3 * m_hexCharWidth * column;
    }
    [[nodiscard]] int charX(int column) const
    {
        return 2 + m_gutterWidth + m_hexAreaWidth + m_charCellWidth * column;
    }
    // Top edge of the text of a line of a row.
    [[nodiscard]] static int textY(int rowTop, int line) { return rowTop + 2 + LineHeight * line; }

    // The byte under a point of a row of byteCount bytes. Empty for a point
    // in the gutter or right of the character column, where the byte under
    // the mouse stays as it was.
    [[nodiscard]] std::optional<LogByteHit> byteAt(QPoint pos, int rowTop, qint64 byteCount) const;

    // The outlines around a byte's two hex digits and around its character.
    [[nodiscard]] QRect hexRect(int column, int line, int rowTop) const;
    [[nodiscard]] QRect charRect(int column, int line, int rowTop) const;

    // The field of a format-97 frame the byte at index stands in, whatever
    // the row really holds: "PRE", "FRM", ..., "DATA [1]", ..., "SUM", "CR".
    [[nodiscard]] static QString hintLabel(qint64 index, qint64 byteCount);
    // The byte hint: the label, an empty line and the value in decimal,
    // hexadecimal and binary, one per line; then, when given, the gap to the
    // previous datagram after an empty line.
    [[nodiscard]] static QString hintText(qint64 index, qint64 byteCount, quint8 value,
                                          const QString &gap = QString());

private:
    int m_hexCharWidth;
    int m_charCellWidth;
    qreal m_digitWidth;
    int m_gutterWidth = GutterWidth;
    int m_timeWidth = 0;
    int m_deltaWidth = 0;
    int m_clientWidth = 0;
    int m_hexAreaWidth = 0;
    int m_charAreaWidth = 0;
    int m_bytesPerLine = 1;
};
