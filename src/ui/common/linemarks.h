#pragma once

#include <QList>

class QLineEdit;

// Underlines runs of a line edit's text with a red wave, as a spelling
// checker marks words, leaving the text and the cursor as they are. The
// marks hold until the next call; an empty list takes them away.
struct LineMark
{
    qsizetype start = 0;
    qsizetype length = 0;
};
void MarkLine(QLineEdit *edit, const QList<LineMark> &marks);
