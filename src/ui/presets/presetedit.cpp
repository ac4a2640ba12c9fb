/*
 * Implements the preset edit dialog. FormCreate builds and wires the caption field, the editable
 * group list, the hex/notation radio pair, the editor button and the data field, and setPreset
 * fills them, always starting in hexadecimal. m_notation records which form eData holds, and
 * dataBytes reads it back in that form, so every conversion passes through bytes: showAsNotation
 * reads with the old form and writes with the new one. done intercepts OK and lets readForm store
 * caption, group and hex data in m_result, keeping the dialog open when that fails.
 */
#include "presetedit.h"

#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/bytenotation.h"
#include "dialogbuttons.h"
#include "savepacket.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"
#include "ui/lang/notationfaulttext.h"
#include "ui/packet/framepaket.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Printable ASCII stands for itself; braces, and every other byte, go into
// brace groups of hexadecimal numbers, so the text reads back to the same
// bytes under any code page.
QString BytesAsNotation(const QByteArray &bytes)
{
    // Neighbouring non-printable bytes gather in `group`, so a run becomes one brace group: 'A',
    // 0x00, 0x01, 'B' gives "A", one group for 00 01, then "B".
    QString text;
    QByteArray group;
    const auto closeGroup = [&] {
        if (!group.isEmpty())
            text += BytesToBraceGroup(group);
        group.clear();
    };
    for (const char byte : bytes) {
        const auto value = quint8(byte);
        // Only 0x20 to 0x7E, minus the two braces, is written as itself.
        if (value >= 0x20 && value < 0x7F && byte != '{' && byte != '}') {
            closeGroup();
            text += QLatin1Char(byte);
        } else {
            group += byte;
        }
    }
    // Flushes a group left open by bytes at the end of the data.
    closeGroup();
    return text;
}

} // namespace

TfPresetEdit::TfPresetEdit(TfrPaket *editor, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_editor(editor)
{
    FormCreate();
}

TfPresetEdit::~TfPresetEdit() = default;

void TfPresetEdit::FormCreate()
{
    setObjectName(u"fPresetEdit"_s);
    setWindowTitle(u"Upravit předvolbu"_s);
    resize(420, 0);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(named(new QLabel(u"Název:"_s, this), "lCaption"), 0, 0);
    eCaption = named(new QLineEdit(this), "eCaption");
    grid->addWidget(eCaption, 0, 1, 1, 3);
    grid->addWidget(named(new QLabel(u"Skupina:"_s, this), "lGroup"), 1, 0);
    cbGroup = named(new QComboBox(this), "cbGroup");
    // Without insertion a typed group stays only as edit text; readForm takes it through
    // currentText, so a new group name can be typed.
    cbGroup->setEditable(true);
    cbGroup->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(cbGroup, 1, 1, 1, 3);
    grid->addWidget(named(new QLabel(u"Data:"_s, this), "lData"), 2, 0);
    rbHex = named(new QRadioButton(u"Hex"_s, this), "rbHex");
    rbNotation = named(new QRadioButton(u"Notace {…}"_s, this), "rbNotation");
    rbHex->setChecked(true);
    auto *forms = new QButtonGroup(this);
    forms->addButton(rbHex);
    forms->addButton(rbNotation);
    grid->addWidget(rbHex, 2, 1);
    grid->addWidget(rbNotation, 2, 2);
    bFromEditor = named(new QPushButton(u"Z editoru"_s, this), "bFromEditor");
    // Enter in a field then goes to the dialog's default button, not to this one.
    bFromEditor->setAutoDefault(false);
    grid->addWidget(bFromEditor, 2, 3);
    eData = named(new QLineEdit(this), "eData");
    // QLineEdit cuts text at 32767 characters by default, which a long packet's hex would exceed.
    eData->setMaxLength(std::numeric_limits<int>::max());
    grid->addWidget(eData, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    layout->addLayout(OkCancelRow(this, bOk, bCancel));

    connect(bFromEditor, &QPushButton::clicked, this, &TfPresetEdit::takeEditorPacket);
    // A form the data cannot be shown in is not taken.
    connect(rbNotation, &QRadioButton::clicked, this, [this] {
        if (!showAsNotation(true))
            rbHex->setChecked(true);
    });
    connect(rbHex, &QRadioButton::clicked, this, [this] {
        if (!showAsNotation(false))
            rbNotation->setChecked(true);
    });

    // Fault marks follow every edit, read in the form m_notation records.
    connect(eData, &QLineEdit::textChanged, this,
            [this] { ShowNotationFaults(eData, m_notation); });

    // A failing translation is reported instead of escaping from the constructor.
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfPresetEdit::setPreset(const PresetEdit &preset, const QStringList &groups)
{
    eCaption->setText(preset.caption);
    cbGroup->clear();
    cbGroup->addItems(groups);
    // A group not in the list gives -1 and no selected item; setEditText still shows the preset's
    // group.
    cbGroup->setCurrentIndex(int(groups.indexOf(preset.group)));
    cbGroup->setEditText(preset.group);
    // hexData is always hexadecimal, so the form starts as hex whatever was shown last.
    m_notation = false;
    rbHex->setChecked(true);
    eData->setText(preset.hexData);
    // Until the dialog is accepted, preset() returns what was passed in.
    m_result = preset;
}

QByteArray TfPresetEdit::dataBytes() const
{
    return m_notation ? TextToBytes(eData->text()) : HexToBytes(eData->text());
}

void TfPresetEdit::showBytes(const QByteArray &bytes)
{
    eData->setText(m_notation ? BytesAsNotation(bytes) : BytesToHex(bytes));
}

bool TfPresetEdit::showAsNotation(bool notation)
{
    // Asking for the form already shown changes nothing and succeeds.
    if (notation == m_notation)
        return true;
    try {
        // Read before m_notation changes, since dataBytes uses the current form; if it throws, the
        // form and radios stay as they were.
        const QByteArray bytes = dataBytes();
        m_notation = notation;
        (notation ? rbNotation : rbHex)->setChecked(true);
        showBytes(bytes);
        // The fault marks are recomputed for the new form.
        ShowNotationFaults(eData, m_notation);
        return true;
    } catch (const AppError &error) {
        ShowWarning(this, GetText(Messages::PresetDataInvalid).replace(u"%s"_s, error.message()));
        return false;
    }
}

void TfPresetEdit::takeEditorPacket()
{
    if (!m_editor)
        return;
    // When the editor gives no packet, the data field keeps its text.
    if (const std::optional<QByteArray> packet =
            m_editor->TakePacket(Messages::ExceptionPresetNotSaved, this))
        showBytes(*packet);
}

void TfPresetEdit::done(int result)
{
    // Only OK is checked; Cancel always closes, and returning without QDialog::done keeps the
    // dialog open.
    if (result == QDialog::Accepted && !readForm())
        return;
    QDialog::done(result);
}

bool TfPresetEdit::readForm()
{
    if (!NamesEntered(this, eCaption, cbGroup))
        return false;
    try {
        // Whatever form is shown, the preset stores the bytes as hex, the form config.xml keeps.
        m_result = {eCaption->text(), cbGroup->currentText(), BytesToHex(dataBytes())};
        // The preset keeps the bytes the rules make; the user is told once
        // what they did not read as meant.
        if (const QList<NotationFault> faults =
                m_notation ? NotationFaults(eData->text()) : QList<NotationFault>();
            !faults.isEmpty())
            ShowWarning(this, NotationFaultsText(eData->text(), faults));
        // The fault warning does not refuse OK; the bytes read are kept.
        return true;
    } catch (const AppError &error) {
        ShowWarning(this, GetText(Messages::PresetDataInvalid).replace(u"%s"_s, error.message()));
        // Focus goes to the data field so the unreadable text can be corrected at once.
        eData->setFocus();
        return false;
    }
}
