#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// The row of OK (the default button, accepts) and Storno (rejects) at the
// right of a dialog's bottom, named bOk and bCancel for the language files.
[[nodiscard]] QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel);
