/*
 * Lays a preset page out by hand: m_viewport clips the row at the visible width and m_sheet, its
 * child, is shifted left by m_offset, so scrolling only moves geometry. Row width, offset and size
 * changes all end in layoutContents, which clamps the offset to 0 through largestOffset and places
 * viewport, sheet and, while the row overflows, the two arrows right of the viewport.
 */
#include "presetpage.h"

#include <QResizeEvent>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Width of each arrow; both together take 32 pixels from the visible width while the row
// overflows.
constexpr int ArrowWidth = 16;
// Pixels the row moves per arrow click or wheel notch.
constexpr int ScrollStep = 40;
// The angle of one wheel notch, in eighths of a degree.
constexpr int WheelNotch = 120;

} // namespace

TPresetPage::TPresetPage(QWidget *parent)
    : QWidget(parent), m_viewport(new QWidget(this)), m_sheet(new QWidget(m_viewport))
{
    setAutoFillBackground(true);
    m_sheet->setAutoFillBackground(true);
}

TPresetPage *TPresetPage::of(QWidget *control)
{
    // The control itself counts, so a sheet or a button on it both find their page.
    for (QWidget *widget = control; widget; widget = widget->parentWidget()) {
        if (auto *page = qobject_cast<TPresetPage *>(widget))
            return page;
    }
    return nullptr;
}

void TPresetPage::setRowWidth(int width)
{
    m_rowWidth = width;
    layoutContents();
}

void TPresetPage::scrollTo(int offset)
{
    m_offset = qBound(0, offset, largestOffset());
    layoutContents();
}

void TPresetPage::ensureVisible(const QWidget *control)
{
    // Only direct children of the sheet are scrolled to; anything else is ignored.
    if (!control || control->parentWidget() != m_sheet)
        return;
    const int left = control->x();
    const int right = control->x() + control->width();
    // With offset 0, 200 pixels visible and a button at x 180, 60 wide, the right edge 240 passes
    // 200, so the row scrolls to 40.
    if (left < m_offset)
        scrollTo(left);
    else if (right > m_offset + visibleWidth())
        scrollTo(right - visibleWidth());
}

void TPresetPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContents();
}

void TPresetPage::wheelEvent(QWheelEvent *event)
{
    // Ignored, the wheel goes on to the parent when there is nothing to scroll.
    if (!overflows()) {
        event->ignore();
        return;
    }
    // A common wheel turns vertically; either direction moves the row.
    const QPoint angle = event->angleDelta();
    // The stronger axis wins; one notch down (y = -120) gives delta -120 and moves the offset 40
    // to the right.
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    scrollTo(m_offset - delta * ScrollStep / WheelNotch);
    event->accept();
}

int TPresetPage::visibleWidth() const
{
    // qMax keeps a page narrower than both arrows from getting a negative width.
    return overflows() ? qMax(0, width() - 2 * ArrowWidth) : width();
}

int TPresetPage::largestOffset() const
{
    return qMax(0, m_rowWidth - visibleWidth());
}

void TPresetPage::createArrows()
{
    m_left = createArrow(Qt::LeftArrow, -ScrollStep);
    m_right = createArrow(Qt::RightArrow, ScrollStep);
}

QToolButton *TPresetPage::createArrow(Qt::ArrowType direction, int step)
{
    auto *arrow = new QToolButton(this);
    arrow->setArrowType(direction);
    arrow->setAutoRepeat(true);
    // The buttons of the row are the tab stops; the arrows are for the mouse.
    arrow->setFocusPolicy(Qt::NoFocus);
    connect(arrow, &QToolButton::clicked, this, [this, step] { scrollTo(m_offset + step); });
    return arrow;
}

void TPresetPage::layoutContents()
{
    const bool overflowing = overflows();
    // The arrows are made once and afterwards only shown or hidden.
    if (overflowing && !m_left)
        createArrows();
    // A page that grew may have a smaller largest offset than the current one.
    m_offset = qBound(0, m_offset, largestOffset());
    const int visible = visibleWidth();
    m_viewport->setGeometry(0, 0, visible, height());
    // The sheet is at least as wide as the visible area, so a fitting row still covers the page.
    m_sheet->setGeometry(-m_offset, 0, qMax(m_rowWidth, visible), height());
    if (!m_left)
        return;
    m_left->setVisible(overflowing);
    m_right->setVisible(overflowing);
    if (!overflowing)
        return;
    m_left->setGeometry(visible, 0, ArrowWidth, ButtonHeight);
    m_right->setGeometry(visible + ArrowWidth, 0, ArrowWidth, ButtonHeight);
    // Each arrow is disabled at its end of the row, which also ends its auto-repeat.
    m_left->setEnabled(m_offset > 0);
    m_right->setEnabled(m_offset < largestOffset());
}
