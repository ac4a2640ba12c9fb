#pragma once

#include "ui/lang/messagekeys.h"

#include <QLabel>
#include <QTimer>

// A short note at the right end of a host widget (the status bar) saying
// that something was removed or cleared, with a link that takes it back. It
// stays for ShownFor unless shown again or its link is clicked.
class TUndoNote : public QLabel
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds ShownFor{10};

    explicit TUndoNote(QWidget *host, const MessageKey &what = Messages::Removed,
                       const char *name = "lUndoNote");

    // Shows the note (again, for another ShownFor) in the current language.
    void showNote();
    [[nodiscard]] const QTimer &hideTimer() const { return m_hideTimer; }

signals:
    void undoRequested();
    // ShownFor passed without the link clicked: what was put aside may go.
    void expired();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeInHost();

    QTimer m_hideTimer;
    const MessageKey &m_what;
};
