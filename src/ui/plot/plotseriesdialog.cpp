/*
 * Builds a form dialog for one plot series. setSeries fills the form from a FieldSeries, and
 * series() reads it back, returning nothing until every field parses. OK accepts only when
 * series() yields a value, so an invalid entry keeps the dialog open. The colour is held as a name
 * string in m_colour and shown as a swatch on the colour button. Once every label and widget has
 * an object name, Language().TranslateForm runs on the dialog, wrapped in RunReportingErrors.
 */
#include "plotseriesdialog.h"

#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/lang/language.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Reads the trimmed text as a double. Empty or non-numeric text yields nothing, which makes
// series() refuse the form.
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QLabel *label(const char *name, const QString &caption, QWidget *parent)
{
    auto *created = new QLabel(caption, parent);
    created->setObjectName(QString::fromLatin1(name));
    return created;
}

} // namespace

TfPlotSeries::TfPlotSeries(QWidget *parent)
    : QDialog(parent), eName(named(new QLineEdit(this), "eName")),
      bColour(named(new QPushButton(this), "bColour")), seAdr(named(new QSpinBox(this), "seAdr")),
      eSig(named(new QLineEdit(this), "eSig")), eInst(named(new QLineEdit(this), "eInst")),
      seDataOffset(named(new QSpinBox(this), "seDataOffset")),
      cbType(named(new QComboBox(this), "cbType")), eScale(named(new QLineEdit(this), "eScale")),
      eValueOffset(named(new QLineEdit(this), "eValueOffset")),
      bOk(named(new QPushButton(QStringLiteral("OK"), this), "bOk"))
{
    setObjectName(QStringLiteral("fPlotSeries"));
    setWindowTitle(QStringLiteral("Řada grafu"));
    // ADR is a single byte, so the box stops at 255, and series() narrows the value to quint8
    // without loss.
    seAdr->setRange(0, 255);
    seDataOffset->setRange(0, 65535);
    // Each entry stores its FieldType as int item data. setSeries finds the entry with findData,
    // and series() turns the data back with FieldType(...).
    for (const FieldType type : {FieldType::U8, FieldType::S8, FieldType::U16, FieldType::S16,
                                 FieldType::U32, FieldType::S32, FieldType::Dallas})
        cbType->addItem(FieldTypeName(type), int(type));
    eScale->setText(QStringLiteral("1"));
    eValueOffset->setText(QStringLiteral("0"));
    eSig->setPlaceholderText(QStringLiteral("*"));
    eInst->setPlaceholderText(QStringLiteral("*"));

    auto *form = new QFormLayout;
    form->addRow(label("lName", QStringLiteral("Název:"), this), eName);
    form->addRow(label("lColour", QStringLiteral("Barva:"), this), bColour);
    form->addRow(label("lAdr", QStringLiteral("ADR:"), this), seAdr);
    form->addRow(label("lSig", QStringLiteral("SIG:"), this), eSig);
    form->addRow(label("lInst", QStringLiteral("INST:"), this), eInst);
    form->addRow(label("lDataOffset", QStringLiteral("Posun v SDATA:"), this), seDataOffset);
    form->addRow(label("lType", QStringLiteral("Typ:"), this), cbType);
    form->addRow(label("lScale", QStringLiteral("Měřítko:"), this), eScale);
    form->addRow(label("lValueOffset", QStringLiteral("Posun hodnoty:"), this), eValueOffset);
    auto *bCancel = named(new QPushButton(QStringLiteral("Storno"), this), "bCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Enter in a field presses OK, which runs the same check as a click.
    bOk->setDefault(true);

    connect(bColour, &QPushButton::clicked, this, &TfPlotSeries::chooseColour);
    // The dialog stays open while series() yields nothing, so an accepted dialog always has a
    // series to read.
    connect(bOk, &QPushButton::clicked, this, [this] {
        if (series())
            accept();
    });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Draws the default colour before any setSeries call.
    showColour();
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfPlotSeries::setSeries(const FieldSeries &series)
{
    eName->setText(series.name);
    m_colour = series.colour;
    seAdr->setValue(series.adr);
    // An absent sig or inst is shown as an empty field, which then shows the placeholder.
    eSig->setText(series.sig ? QString::number(*series.sig) : QString());
    eInst->setText(series.inst ? QString::number(*series.inst) : QString());
    seDataOffset->setValue(series.dataOffset);
    // findData returns -1 for a type missing from the list, which leaves the combo with no current
    // item.
    cbType->setCurrentIndex(cbType->findData(int(series.type)));
    eScale->setText(QString::number(series.scale));
    eValueOffset->setText(QString::number(series.offset));
    showColour();
}

std::optional<FieldSeries> TfPlotSeries::series() const
{
    FieldSeries series;
    // The && skips parsing INST once SIG has already failed.
    const bool bytesRead = ParseOptionalByte(eSig->text(), series.sig) &&
                           ParseOptionalByte(eInst->text(), series.inst);
    const auto scale = readNumber(eScale->text());
    const auto offset = readNumber(eValueOffset->text());
    // A blank or whitespace-only name, or any field that fails to parse, gives no series.
    if (!bytesRead || !scale || !offset || eName->text().trimmed().isEmpty())
        return std::nullopt;
    series.name = eName->text().trimmed();
    series.colour = m_colour;
    series.adr = quint8(seAdr->value());
    series.dataOffset = seDataOffset->value();
    series.type = FieldType(cbType->currentData().toInt());
    series.scale = *scale;
    series.offset = *offset;
    return series;
}

void TfPlotSeries::chooseColour()
{
    // QColorDialog returns an invalid colour when cancelled, so m_colour keeps its old value.
    const QColor chosen = QColorDialog::getColor(QColor(m_colour), this);
    if (chosen.isValid()) {
        m_colour = chosen.name();
        showColour();
    }
}

// The button shows the colour itself.
void TfPlotSeries::showColour()
{
    // A 48 by 14 pixmap is filled with the colour. The icon size is set to match, so the button
    // shows the swatch at its own size.
    QPixmap swatch(48, 14);
    swatch.fill(QColor(m_colour));
    bColour->setIcon(QIcon(swatch));
    bColour->setIconSize(swatch.size());
}
