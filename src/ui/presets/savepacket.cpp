/*
 * A fixed-size modal dialog that asks for a preset's name and group: an upper panel holds a line
 * edit and an editable combo box, and a bottom panel holds Cancel and OK. setName and setGroups
 * fill it before exec, and name and group read it afterwards. done passes only an accepted close
 * through NamesEntered, which can keep the dialog open.
 */
#include "savepacket.h"

#include "ui/common/messagebox.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"
#include "ui/tools/formposutils.h"

#include "ui/common/namedobject.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int ClientWidth = 244;
constexpr int ClientHeight = 106;
constexpr int BottomPanelHeight = 41;

} // namespace

TfSavePacket::TfSavePacket(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    FormCreate();
}

TfSavePacket::~TfSavePacket() = default;

void TfSavePacket::FormCreate()
{
    setObjectName(u"fSavePacket"_s);
    setWindowTitle(u"Nastavení předvolby"_s);
    // The panels below are placed by absolute geometry inside this fixed client area: the upper
    // one takes the 65 pixels above the 41-pixel bottom panel.
    setFixedSize(ClientWidth, ClientHeight);

    auto *upper = named(new QWidget(this), "pMain");
    upper->setGeometry(0, 0, ClientWidth, ClientHeight - BottomPanelHeight);
    named(new QLabel(u"Název:"_s, upper), "lName")->move(16, 12);
    eName = named(new QLineEdit(upper), "eName");
    eName->setGeometry(72, 8, 145, 21);
    named(new QLabel(u"Skupina:"_s, upper), "lGroup")->move(16, 36);
    cbGroup = named(new QComboBox(upper), "cbGroup");
    cbGroup->setEditable(true);
    // A typed group is only read back by group(); it is never added to the list.
    cbGroup->setInsertPolicy(QComboBox::NoInsert);
    cbGroup->setGeometry(72, 32, 145, 21);

    auto *bottom = named(new QWidget(this), "pBottom");
    bottom->setGeometry(0, ClientHeight - BottomPanelHeight, ClientWidth, BottomPanelHeight);
    bCancel = named(new QPushButton(u"Storno"_s, bottom), "bCancel");
    bCancel->setGeometry(32, 8, 75, 25);
    // With Cancel not auto-default, Enter presses OK, the default button, even while Cancel has
    // the focus.
    bCancel->setAutoDefault(false);
    bOk = named(new QPushButton(u"Ok"_s, bottom), "bOk");
    bOk->setGeometry(136, 8, 75, 25);
    bOk->setDefault(true);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);

    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfSavePacket::setName(const QString &name)
{
    eName->setText(name);
}

QString TfSavePacket::name() const
{
    return eName->text();
}

void TfSavePacket::setGroups(const QStringList &groups)
{
    cbGroup->clear();
    cbGroup->addItems(groups);
    // Index -1 and an empty edit text leave the field blank even when the list has items.
    cbGroup->setCurrentIndex(-1);
    cbGroup->setEditText(QString());
}

QString TfSavePacket::group() const
{
    return cbGroup->currentText();
}

void TfSavePacket::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
    eName->setFocus();
    // Selecting the whole name lets typing replace it.
    eName->selectAll();
}

void TfSavePacket::done(int result)
{
    // Only an accepted close is checked; a rejected one, by Cancel or Escape, always goes through.
    if (result == QDialog::Accepted && !FormClose())
        return;
    QDialog::done(result);
}

bool TfSavePacket::FormClose()
{
    return NamesEntered(this, eName, cbGroup);
}

bool NamesEntered(QWidget *dialog, QLineEdit *name, QComboBox *group)
{
    // The name is checked first: with both fields empty, only the name's message appears and the
    // focus goes to the name. Only emptiness counts, so a name of one space passes.
    if (name->text().isEmpty()) {
        ShowWarning(dialog, GetText(Messages::ExceptionPresetCaptionNotEntered));
        name->setFocus();
        return false;
    }
    if (group->currentText().isEmpty()) {
        ShowWarning(dialog, GetText(Messages::ExceptionPresetGroupNotEntered));
        group->setFocus();
        return false;
    }
    return true;
}
