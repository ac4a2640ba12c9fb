/*
 * A modal dialog that edits a RepeatSettings value: a spin box for the period, a check box that
 * turns the count limit on, and a spin box for the count. setSettings spreads a value over the
 * three controls and settings reads it back, with an unchecked box standing for a count of 0. Ask
 * wraps both around exec.
 */
#include "repeatsend.h"

#include "core/repeatsender.h"
#include "dialogbuttons.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/lang/language.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int MinimumWidth = 280;
} // namespace

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without the usual extra
// buttons.
TfRepeatSend::TfRepeatSend(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    FormCreate();
}

TfRepeatSend::~TfRepeatSend() = default;

void TfRepeatSend::FormCreate()
{
    setObjectName(u"fRepeatSend"_s);
    setWindowTitle(u"Posílat opakovaně"_s);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(named(new QLabel(u"Perioda [ms]:"_s, this), "lPeriod"), 0, 0);
    sePeriod = named(new QSpinBox(this), "sePeriod");
    // The limits come from TRepeatSender, so the box offers just the range that class names.
    sePeriod->setRange(int(TRepeatSender::ShortestPeriod.count()),
                       int(TRepeatSender::LongestPeriod.count()));
    sePeriod->setSingleStep(10);
    grid->addWidget(sePeriod, 0, 1);
    cbCount = named(new QCheckBox(u"Počet:"_s, this), "cbCount");
    grid->addWidget(cbCount, 1, 0);
    seCount = named(new QSpinBox(this), "seCount");
    // The box starts at 1: "until stopped" is the unchecked box, never a count of 0.
    seCount->setRange(1, std::numeric_limits<int>::max());
    grid->addWidget(seCount, 1, 1);
    layout->addLayout(grid);
    connect(cbCount, &QCheckBox::toggled, seCount, &QWidget::setEnabled);

    layout->addLayout(OkCancelRow(this, bOk, bCancel));

    // Starts from the defaults: 1000 ms and no count limit.
    setSettings({});
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
    // Room for the caption in the window frame, which the fields alone
    // would make too narrow to show it whole.
    setMinimumWidth(MinimumWidth);
}

void TfRepeatSend::setSettings(const RepeatSettings &settings)
{
    sePeriod->setValue(int(settings.period.count()));
    cbCount->setChecked(settings.count > 0);
    seCount->setEnabled(settings.count > 0);
    // With no limit the count box still shows 10, ready for when the box is checked. For example,
    // {250 ms, 0} gives 250, an unchecked box, a disabled count box and 10.
    seCount->setValue(settings.count > 0 ? settings.count : 10);
}

RepeatSettings TfRepeatSend::settings() const
{
    // An unchecked box reads as 0, whatever the count box holds.
    return {std::chrono::milliseconds(sePeriod->value()),
            cbCount->isChecked() ? seCount->value() : 0};
}

std::optional<RepeatSettings> TfRepeatSend::Ask(QWidget *parent, const RepeatSettings &initial)
{
    TfRepeatSend dialog(parent);
    dialog.setSettings(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}
