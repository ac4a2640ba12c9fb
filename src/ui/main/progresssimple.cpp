/*
 * Builds a frameless progress window that deletes itself when closed, with a gauge ranging 0 to
 * 100 and a hidden cancel button, centred on the parent's screen or else the primary screen.
 * reset, step and setProgress all go through the gauge's value, kept inside its range, and
 * setMaximum keeps that range at least 1. setCancellable swaps the gauge's geometry so the button
 * fits to its right. Escape clicks the button only while it is shown, so cancelRequested always
 * comes through the button's click.
 */
#include "progresssimple.h"

#include "ui/common/messagebox.h"
#include "ui/lang/language.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
constexpr QSize ClientSize(416, 50);
constexpr QRect GaugeGeometry(8, 8, 401, 33);
// With the cancel button, the gauge gives up its right end to it.
constexpr QRect ShortGaugeGeometry(8, 8, 317, 33);
// The short gauge ends at 325 (8 + 317), leaving an 8-pixel gap before the button at 333, which
// ends at 408 inside the width of 416.
constexpr QRect CancelGeometry(333, 8, 75, 33);
} // namespace

TfProgressSimple::TfProgressSimple(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fProgressSimple"));
    setWindowTitle(QStringLiteral("Progress"));
    // Once closed the window is deleted, so a holder must not use its pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientSize);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(GaugeGeometry);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: #FFFFFF;"
                       " color: #000000; text-align: center; }"
                       "QProgressBar::chunk { background: #0000FF; }"));

    bCancel = new QPushButton(QStringLiteral("Storno"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(CancelGeometry);
    // Hidden until setCancellable(true).
    bCancel->hide();
    connect(bCancel, &QPushButton::clicked, this, &TfProgressSimple::cancelRequested);

    // Without any screen the window stays wherever the window system puts it.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), ClientSize);
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }

    // Runs last, once the gauge and the button exist.
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfProgressSimple::reset()
{
    Gauge1->setValue(Gauge1->minimum());
}

void TfProgressSimple::step()
{
    // Goes through setProgress, so stepping at the maximum leaves the gauge at the maximum.
    setProgress(Gauge1->value() + 1);
}

void TfProgressSimple::setMaximum(int maximum)
{
    // A gauge of range 0 would turn into a busy indicator.
    Gauge1->setMaximum(std::max(maximum, 1));
}

void TfProgressSimple::setProgress(int progress)
{
    // The bar ignores values outside its range; the gauge stops at its ends.
    Gauge1->setValue(std::clamp(progress, Gauge1->minimum(), Gauge1->maximum()));
}

int TfProgressSimple::progress() const
{
    return Gauge1->value();
}

int TfProgressSimple::maximum() const
{
    return Gauge1->maximum();
}

void TfProgressSimple::setCancellable(bool cancellable)
{
    bCancel->setVisible(cancellable);
    Gauge1->setGeometry(cancellable ? ShortGaugeGeometry : GaugeGeometry);
}

void TfProgressSimple::setSubject(const QString &subject)
{
    // %p% is the progress bar's percentage placeholder: a subject "Export" shows as "Export  42%".
    Gauge1->setFormat(subject.isEmpty() ? QStringLiteral("%p%")
                                        : QStringLiteral("%1  %p%").arg(subject));
}

void TfProgressSimple::keyPressEvent(QKeyEvent *event)
{
    // Without a visible button Escape goes to the base class like any other key.
    if (event->key() == Qt::Key_Escape && bCancel->isVisible()) {
        bCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
