#include "rxbufferbox.h"

#include "core/byteformat.h"
#include "ui/common/focusoutline.h"
#include "ui/common/uifonts.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int Margin = 2;
// Shortest time between two redraws caused by new bytes, in milliseconds.
constexpr int MinRefreshInterval = 25;

// Each byte as two hexadecimal digits and a blank.
QString hexLine(QByteArrayView bytes)
{
    QString line;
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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    // Reached by Tab like the other controls; the arrow and page keys scroll.
    setFocusPolicy(Qt::StrongFocus);
    ShowFocusOutline(this);
    viewport()->setCursor(Qt::IBeamCursor);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TRxBufferBox::refresh);
}

int TRxBufferBox::lineHeight() const
{
    return fontMetrics().height();
}

int TRxBufferBox::bytesPerLine() const
{
    const int cell = fontMetrics().horizontalAdvance(QStringLiteral("00 "));
    return qMax(1, (viewport()->width() - 2 * Margin) / qMax(1, cell));
}

void TRxBufferBox::showBuffer(QByteArrayView buffer, quint64 offset)
{
    const bool grown = offset == m_offset && buffer.size() >= m_bytes.size();
    if (grown) {
        if (buffer.size() == m_bytes.size())
            return;
        m_bytes.append(buffer.sliced(m_bytes.size()));
    } else {
        m_bytes = buffer.toByteArray();
        m_offset = offset;
        // Other bytes: what was selected is gone.
        m_anchor = m_cursor = 0;
    }
    scheduleRefresh();
}

void TRxBufferBox::clear()
{
    m_refreshTimer.stop();
    m_bytes.clear();
    m_anchor = m_cursor = 0;
    updateScrollRange(true);
    viewport()->update();
}

// A link hands bytes over thousands of times a second; the scroll range and
// the picture follow at a bounded rate.
void TRxBufferBox::scheduleRefresh()
{
    if (m_refreshTimer.isActive())
        return;
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : MinRefreshInterval;
    m_refreshTimer.start(int(qMax<qint64>(0, MinRefreshInterval - since)));
}

void TRxBufferBox::refresh()
{
    m_sinceRefresh.start();
    updateScrollRange(true);
    viewport()->update();
}

QString TRxBufferBox::text() const
{
    return hexLine(m_bytes);
}

QString TRxBufferBox::selectedText() const
{
    const QByteArrayView selected =
        QByteArrayView(m_bytes).sliced(selectionStart(), selectionEnd() - selectionStart());
    return hexLine(selected).trimmed();
}

void TRxBufferBox::setSelection(qsizetype first, qsizetype count)
{
    m_anchor = std::clamp<qsizetype>(first, 0, m_bytes.size());
    m_cursor = std::clamp<qsizetype>(first + count, m_anchor, m_bytes.size());
    viewport()->update();
}

qsizetype TRxBufferBox::boundaryAt(QPoint pos) const
{
    const int perLine = bytesPerLine();
    const qsizetype line =
        verticalScrollBar()->value() + std::max(0, pos.y() - Margin) / lineHeight();
    const qsizetype lineStart = line * perLine;
    if (lineStart >= m_bytes.size())
        return m_bytes.size();
    const qsizetype count = std::min<qsizetype>(perLine, m_bytes.size() - lineStart);
    // The boundary before the first pair whose middle lies right of the point.
    const QFontMetrics metrics = fontMetrics();
    for (qsizetype i = 0; i < count; ++i) {
        const QString before = hexLine(QByteArrayView(m_bytes).sliced(lineStart, i));
        const int middle = Margin + metrics.horizontalAdvance(before) +
                           metrics.horizontalAdvance(QStringLiteral("00")) / 2;
        if (pos.x() < middle)
            return lineStart + i;
    }
    return lineStart + count;
}

void TRxBufferBox::updateScrollRange(bool followEnd)
{
    QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const qsizetype lines = (m_bytes.size() + bytesPerLine() - 1) / bytesPerLine();
    const int visible = qMax(1, (viewport()->height() - 2 * Margin) / lineHeight());
    bar->setRange(0, int(qMin<qsizetype>(qMax<qsizetype>(0, lines - visible), INT_MAX)));
    bar->setPageStep(visible);
    if (followEnd && atEnd)
        bar->setValue(bar->maximum());
}

void TRxBufferBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange(true);
}

void TRxBufferBox::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int perLine = bytesPerLine();
    const int height = lineHeight();
    const qsizetype first = qsizetype(verticalScrollBar()->value()) * perLine;
    const QFontMetrics metrics = fontMetrics();
    const QByteArrayView bytes(m_bytes);
    int y = Margin;
    for (qsizetype start = first; start < m_bytes.size() && y < viewport()->height();
         start += perLine, y += height) {
        const qsizetype count = qMin<qsizetype>(perLine, m_bytes.size() - start);
        const QRect line(Margin, y, viewport()->width() - Margin, height);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         hexLine(bytes.sliced(start, count)));
        // The selected pairs of the line, drawn again over the highlight.
        const qsizetype from = std::max(start, selectionStart());
        const qsizetype to = std::min(start + count, selectionEnd());
        if (from >= to)
            continue;
        const int left = metrics.horizontalAdvance(hexLine(bytes.sliced(start, from - start)));
        const QString selected = hexLine(bytes.sliced(from, to - from)).chopped(1);
        const QRect band(Margin + left, y, metrics.horizontalAdvance(selected), height);
        painter.fillRect(band, palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, selected);
    }
}

void TRxBufferBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_cursor = boundaryAt(event->position().toPoint());
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void TRxBufferBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    m_cursor = boundaryAt(event->position().toPoint());
    viewport()->update();
}

void TRxBufferBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectionEnd() > selectionStart() ? selectedText()
                                                                             : text());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, m_bytes.size());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}
