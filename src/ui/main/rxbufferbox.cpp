/*
 * Shows the bytes a Source callback returns as hexadecimal pairs in a scroll area, reading the
 * source again at every paint, copy and selection. markChanged starts a single-shot timer at most
 * once per screen frame; refresh then compares the source's offset and size with what it last saw,
 * moves the scroll range and repaints only from the line of the first changed byte. The selection
 * is kept as two byte boundaries tied to the offset at which it was made, so once the source's
 * first byte moves the selection no longer applies.
 */
#include "rxbufferbox.h"

#include "core/byteformat.h"
#include "ui/common/focusoutline.h"
#include "ui/common/uifonts.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {
// Used both in painting and in hit-testing, so a click lands on the pair that is drawn there.
constexpr int Margin = 2;
// The refresh rate taken for a screen that tells none.
constexpr qreal FallbackRefreshRate = 60;

// Each byte as two hexadecimal digits and a blank.
QString hexLine(QByteArrayView bytes)
{
    QString line;
    // Three characters per byte: for one byte, hex[0] and hex[1] give its two digits and a blank
    // follows, so the line always ends in a blank.
    line.reserve(bytes.size() * 3);
    char hex[2];
    for (char byte : bytes) {
        WriteHex(hex, QByteArrayView(&byte, 1));
        line += QLatin1Char(hex[0]);
        line += QLatin1Char(hex[1]);
        line += u' ';
    }
    return line;
}
} // namespace

TRxBufferBox::TRxBufferBox(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("eRxBuffer"));
    setFont(UiFont::Window());
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lines wrap to the width, so nothing ever scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    // Reached by Tab like the other controls; the arrow and page keys scroll.
    setFocusPolicy(Qt::StrongFocus);
    ShowFocusOutline(this);
    viewport()->setCursor(Qt::IBeamCursor);
    // Single-shot, so any number of markChanged calls between refreshes lead to one refresh.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TRxBufferBox::refresh);
}

void TRxBufferBox::setSource(Source source)
{
    m_source = std::move(source);
    markChanged();
}

TRxBufferBox::Pending TRxBufferBox::pending() const
{
    // Without a source the box shows no bytes at offset 0.
    return m_source ? m_source() : Pending{};
}

int TRxBufferBox::lineHeight() const
{
    return fontMetrics().height();
}

int TRxBufferBox::bytesPerLine() const
{
    const int cell = fontMetrics().horizontalAdvance(QStringLiteral("00 "));
    // For example a 300-pixel viewport with a 21-pixel cell gives (300 - 4) / 21 = 14 bytes per
    // line; both qMax calls keep a zero width from giving 0 or dividing by zero.
    return qMax(1, (viewport()->width() - 2 * Margin) / qMax(1, cell));
}

int TRxBufferBox::frameInterval() const
{
    const QScreen *shownOn = screen();
    const qreal rate =
        shownOn && shownOn->refreshRate() > 0 ? shownOn->refreshRate() : FallbackRefreshRate;
    // 60 Hz gives 1000 / 60 rounded to 17 ms, 144 Hz gives 7 ms; at least 1 ms.
    return qMax(1, qRound(1000 / rate));
}

// A link hands bytes over thousands of times a second: each hand-over only
// makes sure a refresh is coming. One long idle refreshes at once.
void TRxBufferBox::markChanged()
{
    // A refresh is already coming, so this change is covered by it.
    if (m_refreshTimer.isActive())
        return;
    const int frame = frameInterval();
    // Before the first refresh the delay is 0. With a 17 ms frame and the last refresh 5 ms ago
    // the timer waits 12 ms; after 40 ms it fires at once.
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : frame;
    m_refreshTimer.start(int(qMax<qint64>(0, frame - since)));
}

void TRxBufferBox::clear()
{
    // The highlight goes now through update(), while the bytes themselves follow at the refresh.
    m_anchor = m_cursor = 0;
    viewport()->update();
    markChanged();
}

void TRxBufferBox::refresh()
{
    // Restarted at the start, so markChanged measures the next delay from this refresh.
    m_sinceRefresh.start();
    const Pending now = pending();
    // Same offset and no fewer bytes means bytes were only appended. Shown offset 100, size 10,
    // now offset 100, size 14: only the bytes from index 10 changed. Now offset 110: everything
    // from 0 changed and the selection is dropped.
    const bool sameStart = now.offset == m_shownOffset && now.bytes.size() >= m_shownSize;
    const bool changed = !sameStart || now.bytes.size() != m_shownSize;
    // The bytes selected are gone.
    if (now.offset != m_shownOffset)
        m_anchor = m_cursor = 0;
    const qsizetype firstChanged = sameStart ? m_shownSize : 0;
    m_shownOffset = now.offset;
    m_shownSize = now.bytes.size();
    if (!changed)
        return;
    emit shownBytesChanged();
    // Taken before the range moves: if updateScrollRange scrolls, the scroll itself repaints.
    const int top = verticalScrollBar()->value();
    updateScrollRange(true);
    // A scroll redraws the whole view by itself.
    if (verticalScrollBar()->value() == top)
        redrawFrom(firstChanged);
}

// The lines from the one holding the first changed byte to the end of the
// view; nothing when that line is below the view.
void TRxBufferBox::redrawFrom(qsizetype firstChanged)
{
    // Negative when the changed byte is above the view; top then clamps to 0 and the whole view is
    // redrawn.
    const qsizetype line = firstChanged / bytesPerLine() - verticalScrollBar()->value();
    const qsizetype top = std::max<qsizetype>(0, Margin + line * lineHeight());
    if (top >= viewport()->height())
        return;
    viewport()->update(0, int(top), viewport()->width(), viewport()->height() - int(top));
}

TRxBufferBox::Run TRxBufferBox::selectionIn(const Pending &pending) const
{
    // A selection made in bytes with another offset selects nothing here.
    if (pending.offset != m_selectionOffset)
        return {};
    const qsizetype size = pending.bytes.size();
    // The anchor is after the cursor when dragging backwards; both ends are clamped since the
    // bytes may have shrunk.
    return {std::min({m_anchor, m_cursor, size}), std::min(std::max(m_anchor, m_cursor), size)};
}

QString TRxBufferBox::text() const
{
    return hexLine(bytes());
}

QString TRxBufferBox::selectedText() const
{
    const Pending now = pending();
    const Run selected = selectionIn(now);
    return hexLine(now.bytes.sliced(selected.start, selected.end - selected.start)).trimmed();
}

void TRxBufferBox::setSelection(qsizetype first, qsizetype count)
{
    const Pending now = pending();
    m_selectionOffset = now.offset;
    m_anchor = std::clamp<qsizetype>(first, 0, now.bytes.size());
    // The cursor never goes before the anchor, so a negative count also selects nothing.
    m_cursor = std::clamp<qsizetype>(first + count, m_anchor, now.bytes.size());
    viewport()->update();
}

qsizetype TRxBufferBox::boundaryAt(QPoint pos, QByteArrayView bytes) const
{
    const int perLine = bytesPerLine();
    // Points above the top margin count as the first visible line.
    const qsizetype line =
        verticalScrollBar()->value() + std::max(0, pos.y() - Margin) / lineHeight();
    const qsizetype lineStart = line * perLine;
    // Below the last line the boundary is after the last byte.
    if (lineStart >= bytes.size())
        return bytes.size();
    const qsizetype count = std::min<qsizetype>(perLine, bytes.size() - lineStart);
    // The boundary before the first pair whose middle lies right of the point.
    const QFontMetrics metrics = fontMetrics();
    // Measures the text before each pair plus half a pair: a click on the left half of the third
    // pair gives lineStart + 2, one past the last pair's middle gives the line's end.
    for (qsizetype i = 0; i < count; ++i) {
        const QString before = hexLine(bytes.sliced(lineStart, i));
        const int middle = Margin + metrics.horizontalAdvance(before) +
                           metrics.horizontalAdvance(QStringLiteral("00")) / 2;
        if (pos.x() < middle)
            return lineStart + i;
    }
    return lineStart + count;
}

// The range follows the bytes of the last refresh, so that it moves once a
// frame at most.
void TRxBufferBox::updateScrollRange(bool followEnd)
{
    QScrollBar *bar = verticalScrollBar();
    // Read before setRange, whose new maximum would change the answer.
    const bool atEnd = bar->value() >= bar->maximum();
    // Rounds up: 30 bytes at 14 per line take 3 lines. It counts the bytes of the last refresh,
    // not the source's current ones.
    const qsizetype lines = (m_shownSize + bytesPerLine() - 1) / bytesPerLine();
    const int visible = qMax(1, (viewport()->height() - 2 * Margin) / lineHeight());
    // 3 lines with 2 visible give the range 0 to 1; capped because the scroll bar holds an int.
    bar->setRange(0, int(qMin<qsizetype>(qMax<qsizetype>(0, lines - visible), INT_MAX)));
    bar->setPageStep(visible);
    // Follows new bytes only when the view was already at the end, so a view scrolled up stays
    // where it is.
    if (followEnd && atEnd)
        bar->setValue(bar->maximum());
}

void TRxBufferBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes the bytes per line and so the number of lines.
    updateScrollRange(true);
}

// Only the lines that meet the region to redraw are drawn.
void TRxBufferBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const Pending now = pending();
    const Run selected = selectionIn(now);
    const int perLine = bytesPerLine();
    const int height = lineHeight();
    const QRect region = event->rect();
    // The paint region is in viewport coordinates; adding the scroll value then gives the first
    // byte to draw.
    const int firstLine = std::max(0, region.top() - Margin) / height;
    const QFontMetrics metrics = fontMetrics();
    int y = Margin + firstLine * height;
    for (qsizetype start = (verticalScrollBar()->value() + qsizetype(firstLine)) * perLine;
         start < now.bytes.size() && y <= region.bottom(); start += perLine, y += height) {
        const qsizetype count = qMin<qsizetype>(perLine, now.bytes.size() - start);
        const QRect line(Margin, y, viewport()->width() - Margin, height);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         hexLine(now.bytes.sliced(start, count)));
        // The selected pairs of the line, drawn again over the highlight.
        const qsizetype from = std::max(start, selected.start);
        const qsizetype to = std::min(start + count, selected.end);
        if (from >= to)
            continue;
        // The highlight starts after the text of the line's unselected pairs, their blanks
        // included.
        const int left = metrics.horizontalAdvance(hexLine(now.bytes.sliced(start, from - start)));
        // The last blank is dropped so the band ends at the last selected digit.
        const QString pairs = hexLine(now.bytes.sliced(from, to - from)).chopped(1);
        const QRect band(Margin + left, y, metrics.horizontalAdvance(pairs), height);
        painter.fillRect(band, palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, pairs);
    }
}

void TRxBufferBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Pending now = pending();
    // Shift extends a selection only in the bytes it was made in.
    const bool extend =
        event->modifiers().testFlag(Qt::ShiftModifier) && now.offset == m_selectionOffset;
    m_selectionOffset = now.offset;
    m_cursor = boundaryAt(event->position().toPoint(), now.bytes);
    if (!extend)
        m_anchor = m_cursor;
    viewport()->update();
}

void TRxBufferBox::mouseMoveEvent(QMouseEvent *event)
{
    const Pending now = pending();
    // Dragging only moves the cursor while the left button is held and the bytes are still the
    // ones the selection was made in.
    if (!event->buttons().testFlag(Qt::LeftButton) || now.offset != m_selectionOffset)
        return;
    m_cursor = boundaryAt(event->position().toPoint(), now.bytes);
    viewport()->update();
}

void TRxBufferBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString selected = selectedText();
        // With nothing selected the whole text is copied, trailing blank included.
        QApplication::clipboard()->setText(selected.isEmpty() ? text() : selected);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, bytes().size());
        return;
    }
    // Other keys, among them the arrow and page keys, go to the scroll area, which scrolls.
    QAbstractScrollArea::keyPressEvent(event);
}
