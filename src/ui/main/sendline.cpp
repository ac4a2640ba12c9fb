#include "sendline.h"

#include <QKeyEvent>

#include <limits>

TSendLine::TSendLine(QWidget *parent) : QLineEdit(parent)
{
    // A line edit cuts its text at 32767 characters by default; the
    // notation puts no limit on a line.
    setMaxLength(std::numeric_limits<int>::max());
    // A line changed by hand is the user's own: Up starts again from the newest.
    connect(this, &QLineEdit::textEdited, this, [this] { m_history.stopStepping(); });
}

void TSendLine::keyPressEvent(QKeyEvent *event)
{
    QString line;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool recalled = plain && ((event->key() == Qt::Key_Up && m_history.older(text(), line)) ||
                                    (event->key() == Qt::Key_Down && m_history.newer(line)));
    if (recalled)
        setText(line);
    else
        QLineEdit::keyPressEvent(event);
}
