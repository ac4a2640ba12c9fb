#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// The progress window of long operations: a borderless window centred on the
// screen with one blue gauge. It is translated when created and deletes
// itself when closed. Work that can be stopped gets a cancel button beside
// the gauge (Escape presses it too), and the gauge may name what it works
// on.
class TfProgressSimple : public QWidget
{
    Q_OBJECT

public:
    explicit TfProgressSimple(QWidget *parent = nullptr);

    // Progress back to 0.
    void reset();
    // Progress plus 1.
    void step();
    void setMaximum(int maximum);
    // Moves the gauge to a position at once, as that many steps would.
    void setProgress(int progress);

    [[nodiscard]] int progress() const;
    [[nodiscard]] int maximum() const;

    // Shows the cancel button; cancelRequested() tells when it is pressed.
    void setCancellable(bool cancellable);
    // The gauge's text: the subject, then the percentage.
    void setSubject(const QString &subject);

signals:
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QProgressBar *Gauge1 = nullptr;
    QPushButton *bCancel = nullptr;
};
