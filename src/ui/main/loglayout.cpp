#include "loglayout.h"

#include "capture/datagram.h"
#include "core/byteformat.h"
#include "core/frame97.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

QDebug operator<<(QDebug debug, const TMouseCursorItem &item)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TMouseCursorItem(row " << item.Row << ", index " << item.Index << ", line "
                    << item.Line << ", column " << item.Column << ", "
                    << (item.Valid ? "valid" : "invalid") << ", value " << item.ByteValue
                    << ", hex " << item.HexRect << ", char " << item.CharRect << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const LogByteHit &hit)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "LogByteHit(index " << hit.Index << ", line " << hit.Line << ", column "
                    << hit.Column << ", " << (hit.Valid ? "valid" : "invalid") << ')';
    return debug;
}

namespace {

int digitCount(quint64 value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

qreal widestDigit(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

} // namespace

LogLayout::LogLayout(int hexCharWidth, int charCellWidth, qreal digitWidth)
    : m_hexCharWidth(std::max(hexCharWidth, 1)), m_charCellWidth(std::max(charCellWidth, 1)),
      m_digitWidth(std::max<qreal>(digitWidth, 1))
{}

LogLayout LogLayout::fromFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    return LogLayout(metrics.horizontalAdvance(u"_"_s) + 1, metrics.horizontalAdvance(u"W"_s) + 1,
                     widestDigit(QFontMetricsF(font)));
}

int LogLayout::gutterWidthFor(quint64 rowCount) const
{
    const quint64 highest = rowCount == 0 ? 0 : rowCount - 1;
    // Room for any number of as many digits as the highest, so that the
    // gutter never narrows while rows are added; numbers that outgrow the
    // least width keep a margin from the hex column.
    const int numbersEnd = RowNumberX + int(std::ceil(digitCount(highest) * m_digitWidth));
    return (numbersEnd <= GutterWidth ? GutterWidth : numbersEnd + RowNumberMargin) + m_timeWidth +
           m_deltaWidth;
}

void LogLayout::setTimeWidth(int width)
{
    m_gutterWidth += width - m_timeWidth;
    m_timeWidth = width;
    setClientWidth(m_clientWidth);
}

void LogLayout::setDeltaWidth(int width)
{
    m_gutterWidth += width - m_deltaWidth;
    m_deltaWidth = width;
    setClientWidth(m_clientWidth);
}

int LogLayout::deltaWidthFor(const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(u"99999 ms"_s) + 8;
}

int LogLayout::timeWidthFor(const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(u"00:00:00.000"_s) + 8;
}

QString LogLayout::timeText(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch == Datagram::NoTime)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(u"HH:mm:ss.zzz"_s);
}

QString LogLayout::gapText(qint64 previous, qint64 current)
{
    if (previous == Datagram::NoTime || current == Datagram::NoTime)
        return QString();
    const qint64 gap = current - previous;
    const qint64 magnitude = gap < 0 ? -gap : gap;
    return (gap < 0 ? u"-"_s : u"+"_s) + QString::number(magnitude / 1000) + u'.' +
           u"%1 s"_s.arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

void LogLayout::setRowCount(quint64 rowCount)
{
    m_gutterWidth = gutterWidthFor(rowCount);
    setClientWidth(m_clientWidth);
}

void LogLayout::setClientWidth(int width)
{
    const qint64 a = m_hexCharWidth;
    const qint64 b = m_charCellWidth;
    const qint64 byteWidth = 3 * a + b;
    // The hex column holds as many whole bytes as the width divided by the
    // width of one byte in both columns allows, less the gap after the last
    // byte, plus a margin of four pixels. The quotient is truncated toward
    // zero, which integer division does for a negative numerator too.
    const qint64 hexDigits = ((width - m_gutterWidth - 8) * 3 * a - a * byteWidth) / byteWidth;
    m_clientWidth = width;
    m_hexAreaWidth = int(std::max(hexDigits + 4, 2 * a));
    m_charAreaWidth = int(std::max<qint64>(b, width - m_gutterWidth - m_hexAreaWidth));
    // A byte starts a new line when its two digits and a two-pixel margin
    // would pass the hex column's right edge; the first byte of a line is
    // always drawn.
    const qint64 room = m_hexAreaWidth - 4 - 2 * a;
    m_bytesPerLine = room < 0 ? 1 : int(room / (3 * a) + 1);
}

qint64 LogLayout::drawnLineCount(qint64 byteCount) const
{
    if (byteCount <= 0)
        return 0;
    return (byteCount - 1) / m_bytesPerLine + 1;
}

qint64 LogLayout::lineCount(qint64 byteCount) const
{
    // (3n - 1) digit cells over (D - 4) / A cells per line, rounded up; done
    // as (3n - 1) * A / (D - 4) in integers so that an exact quotient is not
    // pushed to the next line by rounding.
    const qint64 cells = 3 * byteCount - 1;
    const qint64 lineWidth = std::max(m_hexAreaWidth - 4, 1);
    const qint64 measured = cells <= 0 ? 0 : (cells * m_hexCharWidth - 1) / lineWidth + 1;
    return std::max({measured, drawnLineCount(byteCount), qint64(1)});
}

std::optional<LogByteHit> LogLayout::byteAt(QPoint pos, int rowTop, qint64 byteCount) const
{
    const int hexEnd = m_gutterWidth + m_hexAreaWidth;
    if (pos.x() > hexEnd + m_charAreaWidth || pos.x() <= m_gutterWidth)
        return std::nullopt;

    LogByteHit hit;
    if (pos.x() > hexEnd)
        hit.Column = (pos.x() - hexEnd) / m_charCellWidth;
    else
        hit.Column = (pos.x() - m_gutterWidth) / (3 * m_hexCharWidth);
    hit.Line = std::max(pos.y() - rowTop, 0) / LineHeight;
    hit.Index = qint64(hit.Line) * m_bytesPerLine + hit.Column;
    // Right of the last cell of a line there is no byte, even where the next
    // line's first byte would follow by counting.
    hit.Valid = hit.Column < m_bytesPerLine && hit.Index < byteCount;
    return hit;
}

QRect LogLayout::hexRect(int column, int line, int rowTop) const
{
    const int left = m_gutterWidth + 3 * m_hexCharWidth * column - 2;
    const int top = rowTop + LineHeight * line;
    const int right = std::min(left + 2 * m_hexCharWidth + 8, m_gutterWidth + m_hexAreaWidth);
    return QRect(left, top, right - left, LineHeight + 1);
}

QRect LogLayout::charRect(int column, int line, int rowTop) const
{
    const int hexEnd = m_gutterWidth + m_hexAreaWidth;
    const int left = hexEnd + m_charCellWidth * column + 1;
    const int top = rowTop + LineHeight * line;
    const int right = std::min(left + m_charCellWidth + 2, hexEnd + m_charAreaWidth);
    return QRect(left, top, right - left, LineHeight + 1);
}

QString LogLayout::hintLabel(qint64 index, qint64 byteCount)
{
    // The header's names stand even in a row too short to hold them.
    if (index >= byteCount && index >= Frame97::DataOffset)
        return QString();
    switch (const Frame97::Field field = Frame97::FieldAt(index, byteCount)) {
    case Frame97::Field::LEN:
        return index == Frame97::LengthOffset ? u"LEN <hi>"_s : u"LEN <lo>"_s;
    case Frame97::Field::SDATA:
        return u"DATA [%1]"_s.arg(index - Frame97::DataOffset + 1);
    default:
        return Frame97::FieldName(field).toString();
    }
}

QString LogLayout::hintText(qint64 index, qint64 byteCount, quint8 value, const QString &gap)
{
    QString text = hintLabel(index, byteCount) + u"\n\nDEC: "_s + QString::number(value) +
                   u"\nHEX: "_s + u"%1"_s.arg(value, 2, 16, QLatin1Char('0')).toUpper() +
                   u"\nBIN: "_s + ByteToBin(value);
    if (!gap.isEmpty())
        text += u"\n\n"_s + gap;
    return text;
}
