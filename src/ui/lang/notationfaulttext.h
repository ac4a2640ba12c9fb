#pragma once

#include "core/bytenotation.h"

#include <QString>

// What the user is told of a fault of the brace notation in `text`:
// "`{hello}`: není číslo, odesláno jako 00".
[[nodiscard]] QString NotationFaultText(QStringView text, const NotationFault &fault);
// The faults' texts, one per line.
[[nodiscard]] QString NotationFaultsText(QStringView text, const QList<NotationFault> &faults);

class QLineEdit;
// Marks the faults of the edit's text in brace notation (see MarkLine) and
// names them in its tooltip; with `notation` false, or no fault, takes the
// marks away.
void ShowNotationFaults(QLineEdit *edit, bool notation = true);
