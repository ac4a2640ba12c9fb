/*
 * Turns faults found in brace notation into the texts the user sees and marks them on a line edit.
 * NotationFaultText picks a message by the fault's reason and fills in the faulty item and the
 * bytes sent. NotationFaultsText joins one such text per fault. ShowNotationFaults marks the
 * faults' spans and puts the joined texts in the tool tip.
 */
#include "notationfaulttext.h"

#include "messagekeys.h"
#include "ui/common/linemarks.h"

#include <QLineEdit>

#include <QStringList>

QString NotationFaultText(QStringView text, const NotationFault &fault)
{
    // Any reason not matched below keeps this "unknown command, nothing sent" message.
    const MessageKey *message = &Messages::NotationNothingSent;
    if (fault.reason == NotationFault::Reason::NotANumber && !fault.sentAs.isEmpty())
        message = &Messages::NotationNotANumber;
    else if (fault.reason == NotationFault::Reason::NotANumber)
        message = &Messages::NotationNotANumberNothingSent;
    else if (fault.reason == NotationFault::Reason::OutOfRange)
        message = &Messages::NotationOutOfRange;
    // Expects position and length to lie inside text. In "a{hello}", a fault at position 1 of
    // length 7 gives "`{hello}`".
    const QString item = QStringLiteral("`%1`").arg(text.sliced(fault.position, fault.length));
    // %b becomes the sent bytes in upper-case hex parted by spaces, so bytes 0x0a 0xff give "0A
    // FF". Messages without %b are left unchanged by that replace.
    return GetText(*message)
        .replace(QStringLiteral("%s"), item)
        .replace(QStringLiteral("%b"), QString::fromLatin1(fault.sentAs.toHex(' ').toUpper()));
}

void ShowNotationFaults(QLineEdit *edit, bool notation)
{
    // With notation off, the empty list clears the marks, and the tool tip becomes an empty
    // string.
    const QList<NotationFault> faults =
        notation ? NotationFaults(edit->text()) : QList<NotationFault>();
    QList<LineMark> marks;
    for (const NotationFault &fault : faults)
        marks.append({fault.position, fault.length});
    MarkLine(edit, marks);
    edit->setToolTip(NotationFaultsText(edit->text(), faults));
}

QString NotationFaultsText(QStringView text, const QList<NotationFault> &faults)
{
    QStringList lines;
    for (const NotationFault &fault : faults)
        lines << NotationFaultText(text, fault);
    return lines.join(u'\n');
}
