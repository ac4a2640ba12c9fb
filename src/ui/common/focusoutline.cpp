/*
 * Draws a highlight-coloured frame over a scroll area while keyboard focus is in it or in any of
 * its descendants. The overlay is a child of the area, so it is destroyed with it. It tracks the
 * area's size through an event filter and its focus through the application's focusChanged signal.
 */
#include "focusoutline.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

constexpr int OutlineWidth = 2;

// Lies over the whole area, draws only the outline and lets the mouse
// through.
class FocusOutline : public QWidget
{
public:
    explicit FocusOutline(QAbstractScrollArea *area) : QWidget(area), m_area(area)
    {
        // Clicks pass through to the area beneath, and the overlay never takes focus itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        area->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusOutline::follow);
        setGeometry(area->rect());
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_area && event->type() == QEvent::Resize)
            setGeometry(m_area->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), OutlineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The pen is centred on the rectangle's edge, so insetting by half its width keeps the
        // whole line inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(OutlineWidth / 2.0, OutlineWidth / 2.0,
                                                 -OutlineWidth / 2.0, -OutlineWidth / 2.0));
    }

private:
    void follow()
    {
        const QWidget *focus = QApplication::focusWidget();
        const bool inside = focus && (focus == m_area || m_area->isAncestorOf(focus));
        if (inside)
            raise();
        setVisible(inside);
    }

    QAbstractScrollArea *m_area;
};

} // namespace

void ShowFocusOutline(QAbstractScrollArea *area)
{
    new FocusOutline(area);
}
