/*
 * Shows the datagram log as scrolling rows, each laid out by LogLayout as a gutter (number,
 * optional time and Δt), a hex area and a character area, wrapped over as many lines as its bytes
 * need. m_shown maps filtered positions to store rows. m_lines keeps each shown position's line
 * count, so the scroll bar counts lines and a line maps back to a position. Focus and selection
 * are held as positions, with -1 meaning none. AddPacketRow takes in new rows and a rate-limited
 * refresh repaints them. paintEvent hands visible rows to the nested Painter and then draws match
 * and mouse outlines.
 */
#include "terminallogview.h"

#include "bytehintwindow.h"
#include "core/byteformat.h"
#include "core/codepage.h"
#include "shownprogress.h"
#include "ui/common/contrast.h"
#include "ui/common/focusoutline.h"
#include "ui/common/uifonts.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// While datagrams keep arriving the view repaints at most this often.
constexpr int MinRefreshInterval = 25;

// Gutter fill of an unselected row; a selected row's gutter takes the palette's highlight instead.
const QColor GutterColour(192, 192, 192);
const QColor CreamColour(255, 251, 240);
// Background of both byte areas for a row whose valid flag is false.
const QColor InvalidColour(255, 200, 220);
const QColor RxColour(0, 0, 255);
const QColor TxColour(0, 128, 0);
// Outline of the byte under the mouse; MatchColour outlines search matches.
const QColor OutlineColour(255, 128, 0);
const QColor MatchColour(200, 0, 0);

// Row tops and heights are computed in qint64, since a log can hold far more lines than fit into
// int pixels. They are pinned to int's range before reaching Qt: 3,000,000,000 becomes
// 2,147,483,647.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// The character shown for a byte: bytes below 40 show as a dot, the upper
// half through the code page.
QChar shownChar(quint8 value)
{
    return value < 40 ? QLatin1Char('.') : CodePage::toChar(value);
}

QString shownChars(QByteArrayView bytes)
{
    QString text;
    // shownChar gives exactly one QChar per byte, so the size is known in advance.
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += shownChar(quint8(byte));
    return text;
}

// A copied row: its number, direction, time (while the time column is
// shown), bytes and characters, separated by tabs so that a spreadsheet
// takes them as columns.
QString rowText(quint64 row, const Datagram &datagram, bool withTime)
{
    // No newline is added here; appendSelectionRows ends each copied row with one.
    QString text = QString::number(row) + u'\t' + DirectionName(datagram.direction) + u'\t';
    if (withTime)
        text += LogLayout::timeText(datagram.time) + u'\t';
    return text + BytesToSpacedHex(datagram.data) + u'\t' + shownChars(datagram.data);
}

} // namespace

// Draws the rows. Glyphs of the sixteen hex digits and of the 256 shown
// characters are looked up once per font, so that a row's bytes are drawn as
// two glyph runs without laying any text out; a character the font lacks is
// drawn as text, which lets the font machinery find a substitute.
class TTerminalLogView::Painter
{
public:
    Painter(const QFont &font, const LogLayout &layout);

    void paintRow(QPainter &painter, const LogLayout &layout, quint64 index, const Datagram &row,
                  const QString &delta, qint64 rowTop, qint64 rowHeight, const QRect &area,
                  bool selected, const QPalette &palette) const;

private:
    // Invalid when no raw font can be made from the font. glyphOf then gives 0 for every text, so
    // every byte is drawn as text.
    QRawFont m_rawFont;
    int m_ascent = 0;
    // Glyph 0 means the font has no single glyph for the text, and paintRow draws that text with
    // drawText instead of adding it to a run.
    std::array<quint32, 16> m_hexGlyphs{};
    std::array<quint32, 256> m_charGlyphs{};
    // Horizontal shift that centres each character in its cell, worked out once per font.
    std::array<int, 256> m_charOffsets{};
    std::array<QString, 16> m_hexTexts;
    std::array<QString, 256> m_charTexts;
};

TTerminalLogView::Painter::Painter(const QFont &font, const LogLayout &layout)
    : m_rawFont(QRawFont::fromFont(font))
{
    const QFontMetrics metrics(font);
    m_ascent = metrics.ascent();
    // A text that maps to more or fewer than one glyph also yields 0, which sends it down the text
    // path.
    const auto glyphOf = [this](const QString &text) -> quint32 {
        if (!m_rawFont.isValid())
            return 0;
        const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(text);
        return glyphs.size() == 1 ? glyphs.front() : 0;
    };
    for (int digit = 0; digit < 16; ++digit) {
        // The digit texts are indexed by nibble value, so index 10 holds 'A'.
        m_hexTexts[digit] = QString(QLatin1Char("0123456789ABCDEF"[digit]));
        m_hexGlyphs[digit] = glyphOf(m_hexTexts[digit]);
    }
    // The offsets depend on the cell width, so a changed layout needs a new Painter, which
    // applyFont creates. For a cell of 9 and a character advance of 6, the offset is trunc(4.5 −
    // 3.0) = 1 pixel.
    const int cell = layout.charCellWidth();
    for (int value = 0; value < 256; ++value) {
        const QChar c = shownChar(quint8(value));
        m_charTexts[value] = QString(c);
        m_charGlyphs[value] = glyphOf(m_charTexts[value]);
        // Centred in the cell: half the cell less half the character,
        // truncated toward zero.
        m_charOffsets[value] = int(std::trunc(cell / 2.0 - metrics.horizontalAdvance(c) / 2.0));
    }
}

// Paints one row clipped to the repaint area: the gutter texts, the two backgrounds, and then the
// hex digits and characters of only the lines inside the area. The glyphs are gathered into two
// glyph runs, each drawn with one call.
void TTerminalLogView::Painter::paintRow(QPainter &painter, const LogLayout &layout, quint64 index,
                                         const Datagram &row, const QString &delta, qint64 rowTop,
                                         qint64 rowHeight, const QRect &area, bool selected,
                                         const QPalette &palette) const
{
    const int gutter = layout.gutterWidth();
    const int hexWidth = layout.hexAreaWidth();
    // The fills are limited to the repaint area, widened by one pixel above and two below, so a
    // row far taller than the view still gives a rectangle that fits in int.
    const int top = clampToInt(std::max<qint64>(rowTop, area.top() - 1));
    const int bottom = clampToInt(std::min<qint64>(rowTop + rowHeight, area.bottom() + 2));
    const int height = bottom - top;

    painter.fillRect(QRect(0, top, gutter, height),
                     selected ? palette.color(QPalette::Highlight) : GutterColour);
    // The number, time and Δt sit on the row's first line. They are drawn only when that line
    // reaches down to the area's top.
    if (rowTop + 1 + LogLayout::LineHeight >= area.top()) {
        painter.setPen(selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
        painter.drawText(QPoint(LogLayout::RowNumberX, int(rowTop) + 1 + m_ascent),
                         QString::number(index));
        if (layout.timeWidth() > 0)
            painter.drawText(QPoint(layout.timeX(), int(rowTop) + 1 + m_ascent),
                             LogLayout::timeText(row.time));
        // An empty Δt text (a row that is neither an answer nor a timed-out request) draws
        // nothing. The text is right-aligned six pixels short of the column's end.
        if (layout.deltaWidth() > 0 && !delta.isEmpty())
            painter.drawText(QRect(layout.deltaX(), int(rowTop) + 1, layout.deltaWidth() - 6,
                                   LogLayout::LineHeight),
                             Qt::AlignRight | Qt::AlignTop, delta);
    }

    // An invalid row shows both byte areas in InvalidColour. A valid row gets cream behind the hex
    // digits and the palette's base colour behind the characters.
    const QColor hexBackground = row.valid ? CreamColour : InvalidColour;
    const QColor charBackground = row.valid ? palette.color(QPalette::Base) : InvalidColour;
    painter.fillRect(QRect(gutter, top, hexWidth, height), hexBackground);
    painter.fillRect(QRect(gutter + hexWidth, top, layout.charAreaWidth(), height), charBackground);

    const qint64 byteCount = row.data.size();
    const qint64 lines = layout.drawnLineCount(byteCount);
    // A row with no bytes to draw ends after its fills.
    if (lines == 0)
        return;
    // Only the lines whose text can reach into the repainted area.
    const qint64 firstLine = std::max<qint64>(0, (area.top() - rowTop) / LogLayout::LineHeight - 1);
    const qint64 endLine =
        std::min<qint64>(lines, (area.bottom() - rowTop) / LogLayout::LineHeight + 1);
    if (firstLine >= endLine)
        return;

    painter.setPen(row.direction == Direction::Rx ? RxColour : TxColour);
    const int perLine = layout.bytesPerLine();
    const int digitWidth = layout.hexCharWidth();
    // Lines map to bytes through bytesPerLine. firstLine 5 and endLine 8 with 16 bytes per line
    // give bytes 80 up to 128, cut at the row's byte count.
    const qint64 firstByte = firstLine * perLine;
    const qint64 endByte = std::min(byteCount, endLine * perLine);

    QList<quint32> hexGlyphs;
    QList<QPointF> hexPositions;
    QList<quint32> charGlyphs;
    QList<QPointF> charPositions;
    // Each byte adds two hex glyphs and one character glyph, so the lists are reserved to those
    // counts.
    hexGlyphs.reserve(2 * (endByte - firstByte));
    hexPositions.reserve(2 * (endByte - firstByte));
    charGlyphs.reserve(endByte - firstByte);
    charPositions.reserve(endByte - firstByte);

    // A byte with a known glyph joins the batch. Any other byte is drawn at once with drawText in
    // the pen set at that moment.
    const auto addGlyph = [&painter](QList<quint32> &glyphs, QList<QPointF> &positions,
                                     quint32 glyph, const QString &text, int x, int baseline) {
        if (glyph != 0) {
            glyphs.append(glyph);
            positions.append(QPointF(x, baseline));
        } else {
            painter.drawText(QPoint(x, baseline), text);
        }
    };

    for (qint64 i = firstByte; i < endByte; ++i) {
        const auto line = int(i / perLine);
        const auto column = int(i % perLine);
        // All bytes of one line share a baseline: textY gives the line's offset within the row,
        // and the ascent moves it down to the baseline.
        const int baseline = clampToInt(rowTop + LogLayout::textY(0, line)) + m_ascent;
        const auto value = quint8(row.data[i]);
        const int x = layout.hexX(column);
        // High nibble first, then the low nibble one digit width to the right, so 0x3C draws '3'
        // at x and 'C' at x + digitWidth.
        addGlyph(hexGlyphs, hexPositions, m_hexGlyphs[value >> 4], m_hexTexts[value >> 4], x,
                 baseline);
        addGlyph(hexGlyphs, hexPositions, m_hexGlyphs[value & 15], m_hexTexts[value & 15],
                 x + digitWidth, baseline);
        addGlyph(charGlyphs, charPositions, m_charGlyphs[value], m_charTexts[value],
                 layout.charX(column) + m_charOffsets[value], baseline);
    }

    // One run with the raw font serves both batches. Its positions are absolute, so the run is
    // drawn at the origin.
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    if (!hexGlyphs.isEmpty()) {
        run.setGlyphIndexes(hexGlyphs);
        run.setPositions(hexPositions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    if (!charGlyphs.isEmpty()) {
        // A valid row's characters lie on the palette's base colour, which
        // a dark palette makes dark: the direction's colour is lightened
        // just enough to read there. On a light base it stays as it is.
        if (row.valid)
            painter.setPen(WithContrast(painter.pen().color(), charBackground));
        run.setGlyphIndexes(charGlyphs);
        run.setPositions(charPositions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

TTerminalLogView::TTerminalLogView(std::shared_ptr<DatagramStore> store, QWidget *parent)
    : QAbstractScrollArea(parent), m_rows(std::move(store))
{
    setObjectName(u"vstTerminal"_s);
    setFont(UiFont::Window());
    setFocusPolicy(Qt::StrongFocus);
    ShowFocusOutline(this);
    // The vertical bar counts lines, not pixels, and rows wrap to the width, so there is nothing
    // to scroll sideways.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tracking lets mouseMoveEvent follow the byte under the mouse without a button held.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);

    // Single-shot: scheduleRefresh starts it at most once per burst of rows, and refresh stops it.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TTerminalLogView::refresh);
    // A request whose answer is overdue shows as timed out within a second.
    m_expiry.setInterval(500);
    connect(&m_expiry, &QTimer::timeout, this, [this] {
        // expire reports whether any request has just timed out; only then are the filter and the
        // view updated.
        if (m_pairing.expire(QDateTime::currentMSecsSinceEpoch()))
            pairingChanged();
    });
    // The shown-rows filter reads each row's pairing role through the view, which holds the
    // pairing.
    m_shown.setPairingSource([this](quint64 row) { return pairingOf(row).role; });

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(u"PopupMenu2"_s);
    m_packetPropertiesAction = m_popupMenu->addAction(u"vlastnosti paketu"_s);
    m_packetPropertiesAction->setObjectName(u"pmiPacketProperties"_s);
    connect(m_packetPropertiesAction, &QAction::triggered, this,
            &TTerminalLogView::activateFocusedRow);
    m_copyAction = m_popupMenu->addAction(u"Kopírovat"_s);
    m_copyAction->setObjectName(u"pmiCopy"_s);
    m_copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_copyNotationAction = m_popupMenu->addAction(u"Kopírovat jako notaci"_s);
    m_copyNotationAction->setObjectName(u"pmiCopyNotation"_s);
    m_copyNotationAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    for (QAction *action : {m_copyAction, m_copyNotationAction}) {
        // The keys copy while the log has the focus, not in other controls.
        action->setShortcutContext(Qt::WidgetShortcut);
        // The shortcuts of actions added to the view itself work while the view has the focus, not
        // only while the menu is open.
        addAction(action);
    }
    connect(m_copyAction, &QAction::triggered, this, [this] { copySelection(false); });
    connect(m_copyNotationAction, &QAction::triggered, this, [this] { copySelection(true); });

    // Created before applyFont, whose relayout can reach UpdateByteHint; that method also returns
    // early while the pointer is null.
    m_byteHintWindow = std::make_unique<ByteHintWindow>();
    applyFont();
    // The Ctrl key shows and hides the byte hint wherever the keyboard focus
    // is, so the view watches the key events of the whole application.
    qApp->installEventFilter(this);
}

TTerminalLogView::~TTerminalLogView()
{
    // Removes the application-wide filter so that later key events no longer reach the destroyed
    // view.
    qApp->removeEventFilter(this);
}

void TTerminalLogView::AddPacketRow()
{
    if (m_rows.size() <= rowCount())
        return;
    // Emitted on every return from here on, including the early return when the filter takes none
    // of the new rows.
    const auto announce = qScopeGuard([this] { emit rowsAppended(); });
    // An empty log follows the traffic as if its last row were focused;
    // under a filter, the last shown row.
    const bool lastRowFocused =
        m_focusedPos < 0 ? m_lines.isEmpty() : quint64(m_focusedPos) + 1 == m_lines.size();
    const quint64 gutterRows = rowCount();
    // Paired first: a filter on the pairing takes the new rows by it.
    const quint64 timeouts = m_pairing.timeouts();
    pairNewRows();
    // New rows can make older requests time out. A changed timeout count refilters through
    // pairingChanged before m_shown picks up the new rows.
    if (m_pairing.timeouts() != timeouts)
        pairingChanged();
    m_shown.update();
    const quint64 available = m_shown.size();
    if (available <= m_lines.size()) {
        // Even when no new row is shown, a row number with one more digit can widen the gutter and
        // needs a relayout.
        if (m_layout.gutterWidthFor(rowCount()) != m_layout.gutterWidthFor(gutterRows))
            relayout(false);
        return;
    }
    // byteCount takes a shown position, and the next new row's position equals m_lines.size().
    while (m_lines.size() < available)
        m_lines.append(quint64(m_layout.lineCount(byteCount(m_lines.size()))));
    // A row number of one more digit widens the gutter, which can rewrap
    // every row.
    if (m_layout.gutterWidthFor(rowCount()) != m_layout.gutterWidth())
        relayout(false);
    // lastRowFocused was read before any row was added, so the focus follows the traffic only if
    // it was already at the end.
    if (lastRowFocused) {
        // A single selected row moves on with the focus; a selected range
        // grows.
        const bool single = m_anchorPos == m_focusedPos;
        m_focusedPos = qint64(m_lines.size() - 1);
        if (single)
            m_anchorPos = m_focusedPos;
        // The scroll waits for refresh, so a burst of rows scrolls once.
        m_scrollToFocused = true;
    }
    scheduleRefresh();
    emit shownRowsAdded();
}

void TTerminalLogView::clearUndoably()
{
    // The keeper is taken before clear(), which resets m_cleared, so it can be stored only
    // afterwards.
    auto kept = m_rows.keeper();
    clear();
    m_cleared = std::move(kept);
}

void TTerminalLogView::undoClear()
{
    if (!m_cleared)
        return;
    // Brings the store back to where the kept rows begin. Pairing and filtering are then rebuilt
    // from nothing, since clear() emptied them.
    m_rows.reachBack(m_cleared->begin());
    m_cleared.reset();
    m_pairing.clear();
    pairNewRows();
    // Filtering afresh takes every row in again and measures it.
    setFilter(DatagramFilter(m_shown.filter()));
    relayout(false);
}

void TTerminalLogView::clear()
{
    m_cleared.reset();
    m_rows.clear();
    m_shown.clear();
    m_pairing.clear();
    m_lines.clear();
    m_focusedPos = -1;
    m_anchorPos = -1;
    m_scrollToFocused = false;
    m_firstNewRow = 0;
    // The row under the mouse is gone, so the byte is forgotten and the hint hidden.
    m_mouseCursorItem = TMouseCursorItem();
    if (m_byteHintWindow)
        m_byteHintWindow->hide();
    m_layout.setRowCount(0);
    updateScrollRange();
    viewport()->update();
    emit mouseCursorItemChanged();
    emit shownRowsChanged();
}

void TTerminalLogView::beginUpdate()
{
    ++m_updateLock;
}

void TTerminalLogView::endUpdate()
{
    // Nested calls count down. Only the endUpdate that brings the count back to zero refreshes,
    // and a call at zero does nothing.
    if (m_updateLock > 0 && --m_updateLock == 0)
        refresh();
}

qint64 TTerminalLogView::focusedRow() const
{
    // Turns the focused position back into a store row index, or -1 when nothing is focused.
    return m_focusedPos < 0 ? -1 : qint64(m_shown.rowAt(quint64(m_focusedPos)));
}

void TTerminalLogView::setFocusedRow(qint64 row)
{
    // A row out of range is ignored, except -1, which clears the focus. A row the filter hides
    // also leaves the focus unchanged.
    if (row < 0 || quint64(row) >= rowCount()) {
        if (row == -1)
            setFocusedPosition(-1);
        return;
    }
    if (const std::optional<quint64> position = m_shown.positionOf(quint64(row)))
        setFocusedPosition(qint64(*position));
}

void TTerminalLogView::setFocusedPosition(qint64 position)
{
    moveFocus(position, false);
}

void TTerminalLogView::moveFocus(qint64 position, bool extendSelection)
{
    // Valid positions run from -1, which clears the focus, to shownRowCount() − 1; anything else
    // is dropped.
    if (position < -1 || position >= qint64(shownRowCount()))
        return;
    const bool wasRange = m_anchorPos != m_focusedPos;
    const qint64 previous = m_focusedPos;
    m_focusedPos = position;
    // Without extension, or with no anchor yet, the anchor moves along and a single row is
    // selected.
    if (!extendSelection || m_anchorPos < 0)
        m_anchorPos = position;
    // A selection of many rows changes the look of many rows at once.
    if (wasRange || m_anchorPos != m_focusedPos)
        viewport()->update();
    else if (previous >= 0 && previous < qint64(shownRowCount()))
        viewport()->update(positionRect(quint64(previous)).intersected(viewport()->rect()));
    // The scroll range is updated before ensureRowVisible, so that rows just measured can be
    // reached.
    if (position >= 0) {
        viewport()->update(positionRect(quint64(position)).intersected(viewport()->rect()));
        updateScrollRange();
        ensureRowVisible(quint64(position));
    }
    if (position != previous)
        emit focusedRowChanged();
}

// Requests time out as the time passes while the Δt column or a filter on
// the pairing shows it.
void TTerminalLogView::updateExpiry()
{
    if (m_deltaShown || m_shown.filter().wantsPairing())
        m_expiry.start();
    else
        m_expiry.stop();
}

void TTerminalLogView::setFilter(DatagramFilter filter)
{
    // The focus keeps its store row across the change and moves to the first shown row at or after
    // it, or to the last shown row when none follows. The selection collapses onto that row.
    const qint64 focused = focusedRow();
    m_shown.setFilter(std::move(filter));
    updateExpiry();
    // Every position may now hold another row, so every shown row is measured again.
    measureShownRows();
    const quint64 shown = shownRowCount();
    qint64 position = -1;
    if (shown > 0 && focused >= 0)
        position = qint64(std::min(m_shown.positionAtOrAfter(quint64(focused)), shown - 1));
    m_focusedPos = position;
    m_anchorPos = position;
    // The row under the mouse may have moved or been hidden, so the item is cleared and then found
    // again.
    m_mouseCursorItem = TMouseCursorItem();
    updateScrollRange();
    if (position >= 0)
        ensureRowVisible(quint64(position));
    viewport()->update();
    recomputeMouseCursorItem();
    emit mouseCursorItemChanged();
    emit shownRowsChanged();
}

void TTerminalLogView::measureShownRows()
{
    m_lines.clear();
    const quint64 shown = m_shown.size();
    for (quint64 position = 0; position < shown; ++position)
        m_lines.append(quint64(m_layout.lineCount(byteCount(position))));
}

void TTerminalLogView::setMatchPattern(const QByteArray &pattern)
{
    // An unchanged pattern neither rebuilds the searcher nor repaints.
    if (pattern == m_matches.pattern())
        return;
    m_matches = DatagramSearcher(pattern);
    viewport()->update();
}

quint64 TTerminalLogView::selectionFirst() const
{
    // Callers check that a row is focused first; both ends are then at least 0.
    return quint64(std::min(m_anchorPos, m_focusedPos));
}

quint64 TTerminalLogView::selectionLast() const
{
    return quint64(std::max(m_anchorPos, m_focusedPos));
}

bool TTerminalLogView::isRowSelected(quint64 row) const
{
    if (m_focusedPos < 0)
        return false;
    const std::optional<quint64> position = m_shown.positionOf(row);
    // A row the filter hides is never selected.
    return position && *position >= selectionFirst() && *position <= selectionLast();
}

quint64 TTerminalLogView::selectedRowCount() const
{
    // Anchor 3 and focus 7, in either order, give 5 rows.
    return m_focusedPos < 0 ? 0 : selectionLast() - selectionFirst() + 1;
}

void TTerminalLogView::selectAll()
{
    if (m_lines.isEmpty())
        return;
    // The focus goes to the last row, so the log goes on following the
    // traffic and the selection grows with it.
    m_anchorPos = 0;
    const qint64 last = qint64(m_lines.size()) - 1;
    const bool moved = m_focusedPos != last;
    m_focusedPos = last;
    viewport()->update();
    if (moved)
        emit focusedRowChanged();
}

void TTerminalLogView::appendSelectionRows(QString &text, quint64 first, quint64 end,
                                           bool notation) const
{
    // In notation each row is a brace group and groups are separated by newlines. Otherwise each
    // row is a tab-separated line ending in a newline.
    for (quint64 position = first; position < end; ++position) {
        if (notation) {
            // Brace groups are never empty: text only after the first row.
            if (!text.isEmpty())
                text += u'\n';
            text += BytesToBraceGroup(m_shown.datagramAt(position).data);
        } else {
            const quint64 row = m_shown.rowAt(position);
            text += rowText(row, m_rows.at(row), m_timestampsShown) + u'\n';
        }
    }
}

QString TTerminalLogView::selectionText() const
{
    QString text;
    if (m_focusedPos >= 0)
        appendSelectionRows(text, selectionFirst(), selectionLast() + 1, false);
    return text;
}

QString TTerminalLogView::selectionNotation() const
{
    QString text;
    if (m_focusedPos >= 0)
        appendSelectionRows(text, selectionFirst(), selectionLast() + 1, true);
    return text;
}

void TTerminalLogView::copySelection(bool notation)
{
    if (m_focusedPos < 0)
        return;
    const quint64 first = selectionFirst();
    const quint64 end = selectionLast() + 1;
    QString text;
    // Up to CopySliceRows rows are written at once, with no window.
    if (end - first <= CopySliceRows) {
        appendSelectionRows(text, first, end, notation);
    } else {
        // Many rows take a while: they are written a slice at a time under a
        // progress window, the window painting and the traffic going on in
        // between. The selection cannot change meanwhile (input waits), and
        // rows that arrive are added after it.
        ShownProgress progress(window(), QEventLoop::ExcludeUserInputEvents);
        progress.setMaximum(qsizetype(end - first));
        for (quint64 position = first; position < end;) {
            const quint64 sliceEnd = std::min(end, position + CopySliceRows);
            appendSelectionRows(text, position, sliceEnd, notation);
            position = sliceEnd;
            // advance counts the rows done. With slices of 100 rows, a 250-row selection reads
            // 100, 200 and then 250 of 250.
            progress.advance(qsizetype(position - first));
        }
    }
    // The clipboard is set once, after every slice has been written.
    QApplication::clipboard()->setText(text);
}

QRect TTerminalLogView::rowRect(quint64 row) const
{
    const std::optional<quint64> position = m_shown.positionOf(row);
    // A row the filter hides gives an empty rectangle.
    return position ? positionRect(*position) : QRect();
}

qint64 TTerminalLogView::rowAt(int y) const
{
    const qint64 position = positionAt(y);
    return position < 0 ? -1 : qint64(m_shown.rowAt(quint64(position)));
}

QRect TTerminalLogView::positionRect(quint64 position) const
{
    const qint64 top =
        (qint64(m_lines.firstLine(position)) - qint64(topLine())) * LogLayout::LineHeight;
    const qint64 height = qint64(m_lines.lineCount(position)) * LogLayout::LineHeight;
    return QRect(0, clampToInt(top), viewport()->width(), clampToInt(height));
}

qint64 TTerminalLogView::positionAt(int y) const
{
    if (y < 0)
        return -1;
    // rowAtLine finds the position that holds the line under y. A result beyond the shown rows, as
    // below the last row, gives -1.
    const quint64 position = m_lines.rowAtLine(topLine() + quint64(y / LogLayout::LineHeight));
    return position < m_lines.size() ? qint64(position) : -1;
}

quint64 TTerminalLogView::topLine() const
{
    // The scroll bar's value is the first visible line.
    return quint64(std::max(verticalScrollBar()->value(), 0));
}

int TTerminalLogView::visibleLines() const
{
    // Whole lines only, and at least one, so a very short viewport still pages by a line.
    return std::max(viewport()->height() / LogLayout::LineHeight, 1);
}

void TTerminalLogView::setTimestampsShown(bool shown)
{
    if (shown == m_timestampsShown)
        return;
    m_timestampsShown = shown;
    // The column's width comes from the font; a width of 0 removes the column.
    m_layout.setTimeWidth(shown ? LogLayout::timeWidthFor(font()) : 0);
    relayout(false);
    viewport()->update();
}

void TTerminalLogView::setDeltaShown(bool shown)
{
    if (shown == m_deltaShown)
        return;
    m_deltaShown = shown;
    // The Δt column needs pairing, so showing it starts the pairing if nothing has yet.
    if (shown)
        followPairing();
    m_layout.setDeltaWidth(shown ? LogLayout::deltaWidthFor(font()) : 0);
    updateExpiry();
    relayout(false);
    viewport()->update();
}

void TTerminalLogView::setAnswerTimeoutMs(qint64 timeoutMs)
{
    if (timeoutMs == m_pairing.timeoutMs())
        return;
    m_pairing.setTimeoutMs(timeoutMs);
    // A new timeout changes which requests count as timed out, so every row is paired again.
    pairAllRows();
}

void TTerminalLogView::followPairing() const
{
    // Until the first call, pairNewRows does nothing. The first call pairs every stored row from
    // the start.
    if (m_pairingFollowed)
        return;
    m_pairingFollowed = true;
    m_pairing.clear();
    pairNewRows();
}

void TTerminalLogView::pairNewRows() const
{
    if (!m_pairingFollowed)
        return;
    // Goes on from the rows already taken, so each stored row is added once.
    for (quint64 row = m_pairing.rowsTaken(); row < m_rows.size(); ++row)
        m_pairing.add(m_rows.at(row));
}

// A request taken earlier timed out: a filter on the pairing shows it now.
void TTerminalLogView::pairingChanged()
{
    if (m_shown.filter().wantsPairing())
        setFilter(DatagramFilter(m_shown.filter()));
    viewport()->update();
}

void TTerminalLogView::pairAllRows()
{
    m_pairing.clear();
    pairNewRows();
    pairingChanged();
}

QString TTerminalLogView::pairingText(quint64 row) const
{
    const RowPairing pairing = pairingOf(row);
    const QLocale locale;
    switch (pairing.role) {
    case RowPairing::Role::Answer:
        // The partner's row number is grouped by the locale; the latency is a plain number.
        return GetText(Messages::PairedAnswer)
            .arg(locale.toString(pairing.partner), QString::number(pairing.latencyMs));
    case RowPairing::Role::AnsweredRequest:
        return GetText(Messages::PairedRequest).arg(locale.toString(pairing.partner));
    default:
        return {};
    }
}

QString TTerminalLogView::deltaText(const RowPairing &pairing)
{
    // Only answers and timed-out requests fill the Δt column. Every other row gets an empty text,
    // which paintRow skips.
    switch (pairing.role) {
    case RowPairing::Role::Answer:
        return QStringLiteral("%1 ms").arg(pairing.latencyMs);
    case RowPairing::Role::TimedOutRequest:
        return QStringLiteral("—");
    default:
        return {};
    }
}

void TTerminalLogView::applyFont()
{
    LogLayout metrics = LogLayout::fromFont(font());
    if (m_timestampsShown)
        metrics.setTimeWidth(LogLayout::timeWidthFor(font()));
    if (m_deltaShown)
        metrics.setDeltaWidth(LogLayout::deltaWidthFor(font()));
    m_layout = metrics;
    // Built after m_layout is set, because the character offsets use the new cell width.
    m_painter = std::make_unique<Painter>(font(), m_layout);
    relayout(true);
}

void TTerminalLogView::relayout(bool remeasure)
{
    // The row count and viewport width decide the gutter and the bytes per line. Rows are measured
    // again only when the hex area or the bytes per line changed, or when the caller asks.
    const LogLayout previous = m_layout;
    m_layout.setRowCount(rowCount());
    m_layout.setClientWidth(viewport()->width());
    remeasure = remeasure || previous.hexAreaWidth() != m_layout.hexAreaWidth() ||
                previous.bytesPerLine() != m_layout.bytesPerLine();
    if (remeasure && !m_lines.isEmpty()) {
        // Keep the row at the top of the view there, and the focused row in
        // view if it was.
        const quint64 anchor = m_lines.rowAtLine(topLine());
        const QRect focusedRect = m_focusedPos >= 0 ? positionRect(quint64(m_focusedPos)) : QRect();
        const bool focusedVisible = focusedRect.intersects(viewport()->rect());
        m_lines.remeasure(
            [this](quint64 position) { return quint64(m_layout.lineCount(byteCount(position))); });
        updateScrollRange();
        // The anchor row's first line can shift after measuring, and scrolling to it keeps the
        // same row at the top.
        if (anchor < m_lines.size())
            scrollToLine(m_lines.firstLine(anchor));
        if (focusedVisible)
            ensureRowVisible(quint64(m_focusedPos));
    } else {
        updateScrollRange();
    }
    viewport()->update();
    recomputeMouseCursorItem();
}

void TTerminalLogView::updateScrollRange()
{
    const quint64 total = m_lines.totalLines();
    const auto visible = quint64(visibleLines());
    // The range is in lines: 100 lines with 20 visible give 0 to 80. A range beyond int is capped
    // at int's maximum.
    const quint64 maximum = total > visible ? total - visible : 0;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(visibleLines());
    bar->setRange(0, int(std::min<quint64>(maximum, std::numeric_limits<int>::max())));
}

void TTerminalLogView::scrollToLine(quint64 line)
{
    verticalScrollBar()->setValue(int(std::min<quint64>(line, std::numeric_limits<int>::max())));
}

void TTerminalLogView::ensureRowVisible(quint64 row)
{
    const quint64 first = m_lines.firstLine(row);
    const quint64 end = m_lines.endLine(row);
    const quint64 top = topLine();
    const auto visible = quint64(visibleLines());
    // Scrolls as little as it can. A row above the top goes to the top. A row below the bottom
    // ends at the bottom, unless it is taller than the view, in which case its first line goes to
    // the top.
    if (first < top)
        scrollToLine(first);
    else if (end > top + visible)
        scrollToLine(std::min(first, end - visible));
}

void TTerminalLogView::scheduleRefresh()
{
    if (m_updateLock > 0 || m_refreshTimer.isActive())
        return;
    // Limits repaints while rows stream in. If 10 ms have passed since the last refresh, the timer
    // waits 15 more; after 25 ms or more, or before the first refresh, it fires at once. Under an
    // update lock nothing is scheduled, and endUpdate refreshes instead.
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : MinRefreshInterval;
    m_refreshTimer.start(int(std::max<qint64>(0, MinRefreshInterval - since)));
}

void TTerminalLogView::refresh()
{
    if (m_updateLock > 0)
        return;
    m_refreshTimer.stop();
    m_sinceRefresh.start();
    const quint64 previousTop = topLine();
    updateScrollRange();
    if (m_scrollToFocused && m_focusedPos >= 0)
        ensureRowVisible(quint64(m_focusedPos));
    m_scrollToFocused = false;
    // A scroll has repainted everything; otherwise only new rows that reach
    // into the view need painting, with the row that lost the focus.
    if (topLine() == previousTop && m_firstNewRow < m_lines.size()) {
        // Starts one row before the first new row, which may have lost the focus to a new one.
        const quint64 firstChanged = m_firstNewRow > 0 ? m_firstNewRow - 1 : 0;
        const QRect changed = positionRect(firstChanged);
        if (changed.top() < viewport()->height())
            viewport()->update(
                QRect(0, changed.top(), viewport()->width(), viewport()->height() - changed.top()));
    }
    // Every row up to here has now been handled; the next refresh starts after them.
    m_firstNewRow = m_lines.size();
}

void TTerminalLogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The constructor's setFont raises a font change before the Painter exists; the constructor's
    // own applyFont then covers it.
    if (event->type() == QEvent::FontChange && m_painter)
        applyFont();
}

bool TTerminalLogView::viewportEvent(QEvent *event)
{
    // Once the mouse has left, later scrolls no longer look for a byte under it.
    if (event->type() == QEvent::Leave)
        m_mousePos.reset();
    return QAbstractScrollArea::viewportEvent(event);
}

bool TTerminalLogView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeated presses are ignored, so holding Ctrl does not redo the hint.
        if (key->key() == Qt::Key_Control && !key->isAutoRepeat()) {
            // A key event passes the filter once for every widget it is
            // offered to; only a change of the last Ctrl message counts.
            const CtrlMessage message =
                type == QEvent::KeyPress ? CtrlMessage::Press : CtrlMessage::Release;
            if (message != m_lastCtrlMessage) {
                m_ctrlHeld = message == CtrlMessage::Press;
                UpdateByteHint();
                m_lastCtrlMessage = message;
            }
        }
    }
    // The event is never consumed here, so every widget still receives the Ctrl key.
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TTerminalLogView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QPalette colours = palette();
    const QColor background = colours.color(QPalette::Base);
    const int width = viewport()->width();
    const int columnsEnd =
        m_layout.gutterWidth() + m_layout.hexAreaWidth() + m_layout.charAreaWidth();

    // Tracks how far the rows reached, so the area below the last row can be filled with the base
    // colour.
    int paintedBottom = area.top();
    const qint64 firstPosition = positionAt(area.top());
    if (firstPosition >= 0) {
        // Painting starts at the row that holds the area's top, and that row's top may lie above
        // the area.
        qint64 rowTop = positionRect(quint64(firstPosition)).top();
        const bool anySelected = m_focusedPos >= 0;
        for (quint64 position = quint64(firstPosition);
             position < m_lines.size() && rowTop <= area.bottom(); ++position) {
            const qint64 height = qint64(m_lines.lineCount(position)) * LogLayout::LineHeight;
            const bool selected =
                anySelected && position >= selectionFirst() && position <= selectionLast();
            const quint64 row = m_shown.rowAt(position);
            m_painter->paintRow(painter, m_layout, row, m_shown.datagramAt(position),
                                m_deltaShown ? deltaText(pairingOf(row)) : QString(), rowTop,
                                height, area, selected, colours);
            rowTop += height;
        }
        // Matches are outlined after all rows, so no later row's fill covers them.
        paintMatches(painter, quint64(firstPosition), area);
        paintedBottom = clampToInt(std::min<qint64>(rowTop, area.bottom() + 1));
    }
    if (paintedBottom <= area.bottom())
        painter.fillRect(
            QRect(area.left(), paintedBottom, area.width(), area.bottom() + 1 - paintedBottom),
            background);
    // The space right of the character area is plain base colour.
    if (columnsEnd < width)
        painter.fillRect(QRect(columnsEnd, area.top(), width - columnsEnd, area.height()),
                         background);

    // The outline of the byte under the mouse goes over the finished rows.
    if (m_mouseCursorItem.Valid) {
        painter.setPen(OutlineColour);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_mouseCursorItem.HexRect.adjusted(0, 0, -1, -1));
        painter.drawRect(m_mouseCursorItem.CharRect.adjusted(0, 0, -1, -1));
        // Records that the outline is on screen, so DrawCursorFrame knows to repaint its
        // rectangles to erase it.
        m_mouseCursorItem.Shown = true;
    }
}

void TTerminalLogView::paintMatches(QPainter &painter, quint64 firstPosition, const QRect &area)
{
    if (m_matches.isEmpty())
        return;
    painter.setPen(MatchColour);
    painter.setBrush(Qt::NoBrush);
    const qint64 perLine = m_layout.bytesPerLine();
    for (quint64 position = firstPosition; position < m_lines.size(); ++position) {
        const int rowTop = positionRect(position).top();
        if (rowTop > area.bottom())
            break;
        const qint64 length = m_matches.pattern().size();
        // occurrences gives start offsets within the datagram, and a match can run across the
        // row's wrapped lines.
        for (const qsizetype start : m_matches.occurrences(m_shown.datagramAt(position).data)) {
            // One outline for each line the match runs over.
            for (qint64 first = start; first < start + length;) {
                const qint64 line = first / perLine;
                const qint64 last = std::min(start + length, (line + 1) * perLine) - 1;
                const QRect hex =
                    m_layout.hexRect(int(first % perLine), int(line), rowTop)
                        .united(m_layout.hexRect(int(last % perLine), int(line), rowTop));
                const QRect chars =
                    m_layout.charRect(int(first % perLine), int(line), rowTop)
                        .united(m_layout.charRect(int(last % perLine), int(line), rowTop));
                painter.drawRect(hex.adjusted(0, 0, -1, -1));
                painter.drawRect(chars.adjusted(0, 0, -1, -1));
                first = last + 1;
            }
        }
    }
}

void TTerminalLogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the bytes per line and so every row's line count.
    relayout(false);
}

void TTerminalLogView::scrollContentsBy(int, int)
{
    // The rows moved while the mouse stayed, so the whole view is repainted and the byte now under
    // the mouse is looked up again.
    viewport()->update();
    recomputeMouseCursorItem();
}

void TTerminalLogView::recomputeMouseCursorItem()
{
    // The rows moved under the mouse: forget the old byte (the whole view is
    // repainted anyway) and take the one now under the mouse.
    if (m_mouseCursorItem.Valid) {
        m_mouseCursorItem.Row = -1;
        m_mouseCursorItem.Valid = false;
        m_mouseCursorItem.Shown = false;
        emit mouseCursorItemChanged();
    }
    // With no known mouse position only the hint is updated, and it hides because the item is no
    // longer valid.
    if (m_mousePos)
        handleMouseAt(*m_mousePos);
    else
        UpdateByteHint();
}

void TTerminalLogView::mouseMoveEvent(QMouseEvent *event)
{
    m_mousePos = event->position().toPoint();
    m_mouseScreenPos = event->globalPosition().toPoint();
    // The Ctrl state is also taken from each move's modifiers.
    m_ctrlHeld = event->modifiers().testFlag(Qt::ControlModifier);
    handleMouseAt(*m_mousePos);
    event->accept();
}

void TTerminalLogView::mousePressEvent(QMouseEvent *event)
{
    // Both buttons select, so that the pop-up menu acts on the row that was
    // right-clicked; a right click inside the selection keeps it, so that
    // the pop-up menu copies all of it.
    const qint64 position = positionAt(event->position().toPoint().y());
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool insideSelection = m_focusedPos >= 0 && position >= qint64(selectionFirst()) &&
                                 position <= qint64(selectionLast());
    // A click below the last row changes nothing. Shift extends the selection only with the left
    // button.
    if (position >= 0) {
        if (event->button() == Qt::LeftButton ||
            (event->button() == Qt::RightButton && !insideSelection))
            moveFocus(position, extend && event->button() == Qt::LeftButton);
    }
    event->accept();
}

void TTerminalLogView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TTerminalLogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The press is handled first, so a double click on another row focuses it before it is
    // activated.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        activateFocusedRow();
}

void TTerminalLogView::wheelEvent(QWheelEvent *event)
{
    m_mousePos = event->position().toPoint();
    m_mouseScreenPos = event->globalPosition().toPoint();
    // The position is stored before scrolling, so scrollContentsBy finds the byte that ends up
    // under the mouse.
    QAbstractScrollArea::wheelEvent(event);
}

void TTerminalLogView::contextMenuEvent(QContextMenuEvent *event)
{
    m_popupMenu->popup(event->globalPos());
}

void TTerminalLogView::keyPressEvent(QKeyEvent *event)
{
    // With no rows shown, the base class handles every key.
    if (m_lines.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const qint64 last = qint64(m_lines.size()) - 1;
    const qint64 current = m_focusedPos;
    // Page keys move by half the visible lines, at least one row.
    const qint64 page = std::max<qint64>(visibleLines() / 2, 1);
    qint64 target = current;
    switch (event->key()) {
    case Qt::Key_Up:
        // With no focus, Up and PageUp start from the last row. Down from -1 lands on row 0, and
        // PageDown on row page − 1.
        target = current < 0 ? last : current - 1;
        break;
    case Qt::Key_Down:
        target = current + 1;
        break;
    case Qt::Key_PageUp:
        target = current < 0 ? last : current - page;
        break;
    case Qt::Key_PageDown:
        target = current + page;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = last;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Every target is clamped to the shown rows, so Up on the first row stays there; Shift extends
    // from the anchor.
    moveFocus(std::clamp<qint64>(target, 0, last), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TTerminalLogView::handleMouseAt(QPoint pos)
{
    TMouseCursorItem item;
    // Off every row a default item is set, which clears the outline.
    const qint64 position = positionAt(pos.y());
    if (position >= 0) {
        item.Row = qint64(m_shown.rowAt(quint64(position)));
        const QRect rect = positionRect(quint64(position));
        const std::optional<LogByteHit> hit =
            m_layout.byteAt(pos, rect.top(), byteCount(quint64(position)));
        // The gutter and the space right of the character column keep the
        // byte that was under the mouse before.
        if (!hit)
            return;
        item.Index = hit->Index;
        item.Column = hit->Column;
        item.Line = hit->Line;
        item.Valid = hit->Valid;
    }
    SetMouseCursorItem(item);
    UpdateByteHint();
}

void TTerminalLogView::SetMouseCursorItem(TMouseCursorItem item)
{
    // The same byte of the same row: nothing to redraw and no signal.
    if (item.Index == m_mouseCursorItem.Index && item.Row == m_mouseCursorItem.Row)
        return;
    // The old outline is erased before the item is replaced, because erasing needs its rectangles.
    DrawCursorFrame(m_mouseCursorItem, false);
    m_mouseCursorItem = item;
    if (m_mouseCursorItem.Valid) {
        // The rectangles use the row's current top. After a scroll, recomputeMouseCursorItem finds
        // the byte again and builds new ones.
        const int rowTop = rowRect(quint64(m_mouseCursorItem.Row)).top();
        m_mouseCursorItem.HexRect =
            m_layout.hexRect(m_mouseCursorItem.Column, m_mouseCursorItem.Line, rowTop);
        m_mouseCursorItem.CharRect =
            m_layout.charRect(m_mouseCursorItem.Column, m_mouseCursorItem.Line, rowTop);
        DrawCursorFrame(m_mouseCursorItem, true);
        // The value is read from the store by row index, since Index counts bytes within the whole
        // datagram.
        m_mouseCursorItem.ByteValue =
            quint8(m_rows.at(quint64(m_mouseCursorItem.Row)).data[m_mouseCursorItem.Index]);
        emit byteSelected(m_mouseCursorItem.ByteValue);
    }
    emit mouseCursorItemChanged();
}

void TTerminalLogView::DrawCursorFrame(TMouseCursorItem &item, bool show)
{
    // Without XOR drawing, the outline is painted over the rows by
    // paintEvent and erased by repainting the rows under it.
    if (!item.Valid || item.Shown == show)
        return;
    // Setting Shown before paintEvent runs stops a second call for the same state from repainting
    // twice.
    item.Shown = show;
    viewport()->update(item.HexRect);
    viewport()->update(item.CharRect);
}

void TTerminalLogView::UpdateByteHint()
{
    if (!m_byteHintWindow)
        return;
    const TMouseCursorItem &item = m_mouseCursorItem;
    // The hint needs a valid byte, Ctrl held and a row still in the store; otherwise it is hidden.
    if (!item.Valid || !m_ctrlHeld || item.Row < 0 || quint64(item.Row) >= rowCount()) {
        m_byteHintWindow->hide();
        return;
    }
    const auto row = quint64(item.Row);
    // The time since the previous stored row; the first row has none.
    const QString gap =
        row == 0 ? QString() : LogLayout::gapText(m_rows.at(row - 1).time, m_rows.at(row).time);
    QString text = LogLayout::hintText(item.Index, m_rows.at(row).data.size(), item.ByteValue, gap);
    // When no gap line was written, the pairing text gets a blank line before it.
    if (const QString pairing = pairingText(row); !pairing.isEmpty())
        text += (gap.isEmpty() ? u"\n\n"_s : u"\n"_s) + pairing;
    // The same text at the same place is not shown again, so repeated calls leave the window as it
    // is.
    if (m_mouseScreenPos == m_lastHintPos && m_byteHintWindow->isVisible() &&
        m_byteHintWindow->text() == text)
        return;
    // Placed 12 pixels right of and 20 below the mouse.
    m_byteHintWindow->showText(text, m_mouseScreenPos + QPoint(12, 20));
    m_lastHintPos = m_mouseScreenPos;
}

void TTerminalLogView::activateFocusedRow()
{
    // Emits the store row index, not the shown position.
    if (m_focusedPos >= 0)
        emit rowActivated(quint64(focusedRow()));
}
