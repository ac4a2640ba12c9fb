#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QToolButton;
class TTerminalLogView;

// A line under the log while a filter hides rows, so that a log that looks
// empty is not taken for one: "filtr: 1 z 2 345 řádků", and a button that
// clears the filter. It follows the log's rows as they come and go.
class TLogFilterNote : public QFrame
{
    Q_OBJECT

public:
    static constexpr int FollowRowsMs = 100;

    TLogFilterNote(const TTerminalLogView *log, QWidget *parent);

    // The text shown, or an empty one while no filter is on.
    [[nodiscard]] QString noteText() const;

signals:
    // The button was clicked.
    void clearRequested();

private:
    void follow();

    const TTerminalLogView *m_log;
    // Rows that come follow a few times a second, not at every hand-over.
    QTimer m_rowsCame;
    QLabel *lFilterNote;
    QToolButton *bClearFilter;
};
