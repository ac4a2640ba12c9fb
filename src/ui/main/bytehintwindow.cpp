/*
 * Shows wrapped monospaced text in a small frameless tool-tip window on a pale yellow background
 * that neither takes focus nor catches the mouse. showText measures the text, stores it, sizes the
 * window to fit and shows it; paintEvent then draws the stored text inside the same margins and
 * with the same flags used for measuring.
 */
#include "bytehintwindow.h"
#include "ui/common/uifonts.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {
// Room around the text: three pixels left and right, one above and below.
constexpr int HorizontalMargin = 3;
constexpr int VerticalMargin = 1;
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
} // namespace

ByteHintWindow::ByteHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(u"ByteHintWindow"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Mouse events pass through to whatever lies beneath the hint.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(UiFont::Mono(13));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 128));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
}

void ByteHintWindow::showText(const QString &text, QPoint topLeft)
{
    // The tall height leaves only MaxTextWidth to limit the wrapping.
    const QRect bounds =
        QFontMetrics(font()).boundingRect(QRect(0, 0, MaxTextWidth, 0x10000), TextFlags, text);
    m_text = text;
    // The window is the text's bounds plus the margins: a 100 by 16 pixel text gives a 106 by 18
    // pixel window.
    setGeometry(QRect(topLeft, QSize(bounds.width() + 2 * HorizontalMargin,
                                     bounds.height() + 2 * VerticalMargin)));
    update();
    show();
}

void ByteHintWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // These are the flags used for measuring, so the text wraps exactly as it was measured.
    painter.drawText(
        rect().adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin),
        TextFlags, m_text);
}
