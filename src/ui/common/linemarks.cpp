#include "linemarks.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextCharFormat>

// A line edit draws the formats of an input-method event over its text; an
// event without text to compose changes nothing else. Its positions count
// from the cursor.
void MarkLine(QLineEdit *edit, const QList<LineMark> &marks)
{
    QTextCharFormat wave;
    wave.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wave.setUnderlineColor(Qt::red);
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = edit->cursorPosition();
    for (const LineMark &mark : marks)
        attributes.append(QInputMethodEvent::Attribute(
            QInputMethodEvent::TextFormat, int(mark.start) - cursor, int(mark.length), wave));
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(edit, &event);
}
