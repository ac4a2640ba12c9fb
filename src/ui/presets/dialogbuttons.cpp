/*
 * Builds a right-aligned row holding an OK button, which is the Enter default and accepts the
 * dialog, and a Storno button, which rejects it. Both buttons are returned through the reference
 * parameters, and the caller places the returned layout.
 */
#include "dialogbuttons.h"

#include "ui/common/namedobject.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ok = named(new QPushButton(QStringLiteral("Ok"), dialog), "bOk");
    ok->setDefault(true);
    cancel = named(new QPushButton(QStringLiteral("Storno"), dialog), "bCancel");
    // Storno does not become the default when it has focus, so Enter still reaches OK.
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
