/*
 * A rich-text label carried by a host widget, hidden until showNote. It places itself against the
 * host's right edge and follows the host's resizes through an event filter. It ends either by its
 * single-shot timer (expired) or by its link (undoRequested).
 */
#include "undonote.h"

#include "ui/lang/messagekeys.h"

#include <QEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Margin = 4;
constexpr const char *UndoLink = "undo";

} // namespace

TUndoNote::TUndoNote(QWidget *host, const MessageKey &what, const char *name)
    : QLabel(host), m_what(what)
{
    setObjectName(QString::fromLatin1(name));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Covers the panels it lies over.
    setAutoFillBackground(true);
    setContentsMargins(Margin, 0, Margin, 0);
    hide();
    host->installEventFilter(this);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        hide();
        emit expired();
    });
    // Any link in the text ends up here. Stopping the timer keeps expired from following an undo.
    connect(this, &QLabel::linkActivated, this, [this] {
        hide();
        m_hideTimer.stop();
        emit undoRequested();
    });
}

void TUndoNote::showNote()
{
    setText(u"%1 — <a href=\"%2\">%3</a>"_s.arg(GetText(m_what).toHtmlEscaped(),
                                                QLatin1StringView(UndoLink),
                                                GetText(Messages::Undo).toHtmlEscaped()));
    placeInHost();
    show();
    raise();
    // Starting a running timer starts it over, so a note shown again stays for another ShownFor.
    m_hideTimer.start(ShownFor);
}

void TUndoNote::placeInHost()
{
    const QWidget *host = parentWidget();
    const int width = sizeHint().width();
    // Right-aligned over the host's full height: a host 800 wide and a hint 150 wide give x = 650.
    setGeometry(host->width() - width, 0, width, host->height());
}

bool TUndoNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        placeInHost();
    // The host's events are never consumed here; the host still gets its resize.
    return QLabel::eventFilter(watched, event);
}
