/*
 * Shows a line in tooltip colours while the log filters its rows, giving the shown row count out
 * of all rows, and hides itself when no filter is on; its button's click is passed on as
 * clearRequested. follow() recomputes the text and the visibility. It runs at once when the shown
 * rows change, and at most once per FollowRowsMs while rows are appended, through a single-shot
 * timer.
 */
#include "logfilternote.h"

#include "terminallogview.h"
#include "ui/common/namedobject.h"
#include "ui/lang/languagelocale.h"
#include "ui/lang/messagekeys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

TLogFilterNote::TLogFilterNote(const TTerminalLogView *log, QWidget *parent)
    : QFrame(parent), m_log(log)
{
    setObjectName(u"pFilterNote"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(4, 1, 4, 1);
    lFilterNote = named(new QLabel(this), "lFilterNote");
    lFilterNote->setForegroundRole(QPalette::ToolTipText);
    line->addWidget(lFilterNote);
    bClearFilter = named(new QToolButton(this), "bClearFilter");
    bClearFilter->setText(u"Zrušit filtr"_s);
    bClearFilter->setAutoRaise(true);
    line->addWidget(bClearFilter);
    line->addStretch(1);
    connect(bClearFilter, &QToolButton::clicked, this, &TLogFilterNote::clearRequested);
    // A filter change updates the note at once.
    connect(log, &TTerminalLogView::shownRowsChanged, this, &TLogFilterNote::follow);
    m_rowsCame.setSingleShot(true);
    m_rowsCame.setInterval(FollowRowsMs);
    connect(&m_rowsCame, &QTimer::timeout, this, &TLogFilterNote::follow);
    // Appended rows only start the timer when it is idle. A stream of rows therefore gives one
    // update per interval; restarting the timer at each hand-over would keep pushing the update
    // back.
    connect(log, &TTerminalLogView::rowsAppended, this, [this] {
        if (!m_rowsCame.isActive())
            m_rowsCame.start();
    });
    // Sets the first text and visibility from the log's present state.
    follow();
}

QString TLogFilterNote::noteText() const
{
    if (!m_log->shownRows().isFiltering())
        return {};
    const QLocale locale = LanguageLocale();
    QString text = GetText(Messages::FilterNote);
    // Each replace fills the first "%d" still left, so the shown count goes into the first one and
    // the total into the second. The numbers are written with the grouping of LanguageLocale.
    text.replace(text.indexOf(u"%d"_s), 2, locale.toString(m_log->shownRowCount()));
    text.replace(text.indexOf(u"%d"_s), 2, locale.toString(m_log->rowCount()));
    return text;
}

void TLogFilterNote::follow()
{
    // A pending timeout would only repeat the work done here, so the timer is stopped.
    m_rowsCame.stop();
    const QString text = noteText();
    setVisible(!text.isEmpty());
    // The label is set only when its text differs.
    if (lFilterNote->text() != text)
        lFilterNote->setText(text);
}
