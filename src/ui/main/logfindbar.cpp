/*
 * Builds the find and filter bar and keeps three things in step with the log: the pattern bytes in
 * m_pattern, the log's filter, and a running count of the shown rows that hold the pattern.
 * Editing the find text or switching its notation calls patternChanged. That parses the bytes,
 * tells the log what to outline and restarts the count. Ticked boxes and menu choices filter at
 * once through applyFilter, while typed field values wait for scheduleFilter's timer. Counting
 * runs CountSlice rows at a time off a zero-interval timer, only while the bar is visible and has
 * a pattern; showEvent and hideEvent resume and stop it and set or clear the log's outline.
 * findNext first applies any pending filter, then searches from the focused row and moves the
 * log's focus to the hit.
 */
#include "logfindbar.h"

#include "core/bytenotation.h"
#include "terminallogview.h"
#include "ui/common/namedobject.h"
#include "ui/lang/messagekeys.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows the counter looks at in one turn of the event loop: a few
// milliseconds of work, so that the window stays quick to answer.
constexpr quint64 CountSlice = 100'000;

// Typing into a field that filters waits this long after the last key before
// the capture is filtered again, so that a value typed in a few keys costs one
// pass over the rows, not one per key.
constexpr int FilterDelay = 250;

// A byte value written as the notation writes numbers; nothing for an empty
// field, which matches any value.
struct FieldValue
{
    // Absent for a blank or bad field. bad marks text that is not a byte, so the bar can show a
    // note while the filter ignores the field.
    std::optional<quint8> value;
    bool bad = false;
};

// Blank text gives no value and no error. Text ReadNumber cannot read, or a number outside 0..255,
// gives bad: "300" is bad, "  " matches any value.
FieldValue fieldValue(const QLineEdit *edit)
{
    const QString text = edit->text();
    if (text.trimmed().isEmpty())
        return {};
    // Read without a beep: the bar's note tells of a bad value.
    const std::optional<qint32> value = ReadNumber(text);
    if (!value || *value < 0 || *value > 255)
        return {std::nullopt, true};
    return {quint8(*value), false};
}

QLineEdit *fieldEdit(const char *name, QWidget *parent)
{
    auto *edit = named(new QLineEdit(parent), name);
    // The width cap keeps the three byte fields narrow in the filter line.
    edit->setMaximumWidth(48);
    return edit;
}

} // namespace

TLogFindBar::TLogFindBar(TTerminalLogView *log, QWidget *parent)
    : QWidget(parent), m_log(log), m_counter(log->shownRows())
{
    setObjectName(u"pFind"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    buildFindLine();
    buildFilterLine();

    // The actions are parented to the bar's parent, not to the bar, and the window adds them to
    // itself.
    aFind = named(new QAction(u"Najít"_s, parent), "aFind");
    aFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    aFindNext = named(new QAction(u"Najít další"_s, parent), "aFindNext");
    aFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    aFindPrevious = named(new QAction(u"Najít předchozí"_s, parent), "aFindPrevious");
    aFindPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(aFind, &QAction::triggered, this, &TLogFindBar::openBar);
    connect(aFindNext, &QAction::triggered, this, [this] { findAgain(true); });
    connect(aFindPrevious, &QAction::triggered, this, [this] { findAgain(false); });

    m_filterTimer.setSingleShot(true);
    m_filterTimer.setInterval(FilterDelay);
    connect(&m_filterTimer, &QTimer::timeout, this, &TLogFindBar::applyFilter);
    // With a zero interval the timer fires at each turn of the event loop, so each slice runs
    // between the window's other events.
    m_countTimer.setInterval(0);
    connect(&m_countTimer, &QTimer::timeout, this, &TLogFindBar::countSlice);
    // A new filter changes which rows are counted, so counting starts over.
    connect(log, &TTerminalLogView::shownRowsChanged, this, &TLogFindBar::restartCount);
    // The focused row sets the ordinal, the first number of the count.
    connect(log, &TTerminalLogView::focusedRowChanged, this, &TLogFindBar::showCount);
    // Added rows are counted on from where the counter stopped instead of afresh; a running timer
    // is left as it is.
    connect(log, &TTerminalLogView::shownRowsAdded, this, [this] {
        if (!m_countTimer.isActive())
            resumeCount();
    });
    hide();
}

void TLogFindBar::buildFindLine()
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(named(new QLabel(u"Najít:"_s, this), "lFind"));
    eFind = named(new QLineEdit(this), "eFind");
    line->addWidget(eFind, 1);
    rbFindCharacters = named(new QRadioButton(u"Znaky"_s, this), "rbFindCharacters");
    rbFindHex = named(new QRadioButton(u"Hex"_s, this), "rbFindHex");
    rbFindNotation = named(new QRadioButton(u"Notace"_s, this), "rbFindNotation");
    rbFindCharacters->setChecked(true);
    // The group makes the three notation buttons exclusive.
    auto *notations = new QButtonGroup(this);
    for (QRadioButton *button : {rbFindCharacters, rbFindHex, rbFindNotation}) {
        notations->addButton(button);
        line->addWidget(button);
    }
    bFindPrevious = named(new QToolButton(this), "bFindPrevious");
    bFindPrevious->setText(u"<"_s);
    bFindPrevious->setToolTip(u"Předchozí (Shift+F3)"_s);
    bFindNext = named(new QToolButton(this), "bFindNext");
    bFindNext->setText(u">"_s);
    bFindNext->setToolTip(u"Další (F3)"_s);
    line->addWidget(bFindPrevious);
    line->addWidget(bFindNext);
    lFindCount = named(new QLabel(this), "lFindCount");
    lFindCount->setMinimumWidth(90);
    line->addWidget(lFindCount);
    lFindNote = named(new QLabel(this), "lFindNote");
    line->addWidget(lFindNote, 1);
    auto *close = named(new QToolButton(this), "bFindClose");
    close->setText(u"×"_s);
    close->setToolTip(u"Zavřít (Esc)"_s);
    line->addWidget(close);
    // The vertical layout made in the constructor, so this must run after it.
    static_cast<QVBoxLayout *>(layout())->addLayout(line);

    connect(eFind, &QLineEdit::textChanged, this, &TLogFindBar::patternChanged);
    // buttonToggled fires both for the button turned off and for the one turned on; acting only on
    // "on" parses the pattern once per switch.
    connect(notations, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            patternChanged();
    });
    connect(bFindNext, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(bFindPrevious, &QToolButton::clicked, this, [this] { findNext(false); });
    // Hiding runs hideEvent, which clears the outline and stops counting.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
}

void TLogFindBar::buildFilterLine()
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(named(new QLabel(u"Filtr:"_s, this), "lFilter"));
    cbFilterRx = named(new QCheckBox(u"Rx"_s, this), "cbFilterRx");
    cbFilterTx = named(new QCheckBox(u"Tx"_s, this), "cbFilterTx");
    cbFilterValid = named(new QCheckBox(u"Platné"_s, this), "cbFilterValid");
    cbFilterInvalid = named(new QCheckBox(u"Neplatné"_s, this), "cbFilterInvalid");
    for (QCheckBox *box : {cbFilterRx, cbFilterTx, cbFilterValid, cbFilterInvalid}) {
        // All ticked by default: a pair with both boxes ticked adds no condition.
        box->setChecked(true);
        line->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TLogFindBar::applyFilter);
    }
    eFilterAdr = fieldEdit("eFilterAdr", this);
    eFilterSig = fieldEdit("eFilterSig", this);
    eFilterInst = fieldEdit("eFilterInst", this);
    const std::pair<const char *, QLineEdit *> fields[] = {
        {"lFilterAdr", eFilterAdr}, {"lFilterSig", eFilterSig}, {"lFilterInst", eFilterInst}};
    const QString captions[] = {u"ADR ="_s, u"SIG ="_s, u"INST ="_s};
    for (int i = 0; i < 3; ++i) {
        line->addWidget(named(new QLabel(captions[i], this), fields[i].first));
        line->addWidget(fields[i].second);
        // Typed values wait FilterDelay after the last key; boxes apply at once.
        connect(fields[i].second, &QLineEdit::textChanged, this, &TLogFindBar::scheduleFilter);
    }
    // The pairing's choices sit in a drop-down, so that the line keeps its
    // width on a small screen.
    auto *pairing = named(new QToolButton(this), "bFilterPairing");
    pairing->setText(u"Páry"_s);
    pairing->setPopupMode(QToolButton::InstantPopup);
    auto *pairingMenu = named(new QMenu(pairing), "pmFilterPairing");
    aFilterTimedOut = named(pairingMenu->addAction(u"Dotazy bez odpovědi"_s), "aFilterTimedOut");
    aFilterUnsolicited =
        named(pairingMenu->addAction(u"Nevyžádané odpovědi"_s), "aFilterUnsolicited");
    for (QAction *choice : {aFilterTimedOut, aFilterUnsolicited}) {
        choice->setCheckable(true);
        connect(choice, &QAction::toggled, this, &TLogFindBar::applyFilter);
    }
    pairing->setMenu(pairingMenu);
    line->addWidget(pairing);
    cbFilterContains =
        named(new QCheckBox(u"Jen řádky s hledanými bajty"_s, this), "cbFilterContains");
    line->addWidget(cbFilterContains);
    connect(cbFilterContains, &QCheckBox::toggled, this, &TLogFindBar::applyFilter);
    line->addStretch(1);
    static_cast<QVBoxLayout *>(layout())->addLayout(line);
}

void TLogFindBar::openBar()
{
    show();
    eFind->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets typing replace it.
    eFind->selectAll();
}

SearchNotation TLogFindBar::notation() const
{
    if (rbFindHex->isChecked())
        return SearchNotation::Hex;
    if (rbFindNotation->isChecked())
        return SearchNotation::Brace;
    return SearchNotation::Characters;
}

DatagramFilter TLogFindBar::filter() const
{
    DatagramFilter result;
    // Both boxes ticked, or neither, let both kinds through.
    if (cbFilterRx->isChecked() != cbFilterTx->isChecked())
        result.direction = cbFilterRx->isChecked() ? Direction::Rx : Direction::Tx;
    if (cbFilterValid->isChecked() != cbFilterInvalid->isChecked())
        result.valid = cbFilterValid->isChecked();
    // A bad field gives no value, so it adds no condition, just like a blank one; applyFilter
    // shows the note.
    result.address = fieldValue(eFilterAdr).value;
    result.signal = fieldValue(eFilterSig).value;
    result.instruction = fieldValue(eFilterInst).value;
    // With the box ticked but no valid pattern, no bytes are required.
    if (cbFilterContains->isChecked() && m_pattern)
        result.contains = *m_pattern;
    result.timedOutRequests = aFilterTimedOut->isChecked();
    result.unsolicited = aFilterUnsolicited->isChecked();
    return result;
}

void TLogFindBar::patternChanged()
{
    // Empty text gives no pattern without asking patternFrom, which also gives none for text that
    // is not in the notation.
    m_pattern = eFind->text().isEmpty() ? std::nullopt
                                        : DatagramSearcher::patternFrom(eFind->text(), notation());
    // A closed bar keeps the outline off; showEvent sets it when the bar opens.
    m_log->setMatchPattern(isVisible() ? m_pattern.value_or(QByteArray()) : QByteArray());
    setNote(!eFind->text().isEmpty() && !m_pattern ? GetText(Messages::FindBadText) : QString());
    // The filter depends on the pattern only while the contains box is ticked.
    if (cbFilterContains->isChecked())
        scheduleFilter();
    restartCount();
}

void TLogFindBar::scheduleFilter()
{
    m_filterTimer.start();
}

void TLogFindBar::applyFilter()
{
    // Stopped so that a delayed filter still pending does not run a second time.
    m_filterTimer.stop();
    m_badFieldValue =
        fieldValue(eFilterAdr).bad || fieldValue(eFilterSig).bad || fieldValue(eFilterInst).bad;
    setNote(m_badFieldValue ? GetText(Messages::FilterBadValue) : QString());
    const DatagramFilter wanted = filter();
    // The log gets the filter only when it differs from the one it already has.
    if (wanted != m_log->shownRows().filter())
        m_log->setFilter(wanted);
}

void TLogFindBar::clearFilter()
{
    {
        // The blockers keep each reset from filtering on its own, which could mean up to ten
        // passes. They end at the brace, so applyFilter runs once with every control reset.
        const QSignalBlocker blockers[] = {
            QSignalBlocker(cbFilterRx),      QSignalBlocker(cbFilterTx),
            QSignalBlocker(cbFilterValid),   QSignalBlocker(cbFilterInvalid),
            QSignalBlocker(eFilterAdr),      QSignalBlocker(eFilterSig),
            QSignalBlocker(eFilterInst),     QSignalBlocker(cbFilterContains),
            QSignalBlocker(aFilterTimedOut), QSignalBlocker(aFilterUnsolicited)};
        for (QCheckBox *box : {cbFilterRx, cbFilterTx, cbFilterValid, cbFilterInvalid})
            box->setChecked(true);
        for (QLineEdit *field : {eFilterAdr, eFilterSig, eFilterInst})
            field->clear();
        cbFilterContains->setChecked(false);
        for (QAction *choice : {aFilterTimedOut, aFilterUnsolicited})
            choice->setChecked(false);
    }
    applyFilter();
}

void TLogFindBar::filterByAddress(quint8 adr)
{
    show();
    {
        // The blocked textChanged would schedule a delayed second pass; the filter is applied at
        // once below instead.
        const QSignalBlocker blocker(eFilterAdr);
        eFilterAdr->setText(QString::number(adr));
    }
    applyFilter();
}

void TLogFindBar::findAgain(bool forward)
{
    // With nothing to find the bar opens to ask for it; otherwise it shows
    // so that its note and count are seen.
    if (!m_pattern) {
        openBar();
        return;
    }
    show();
    findNext(forward);
}

bool TLogFindBar::findNext(bool forward)
{
    // A filter still waiting for the typing to pause is applied first, so
    // that the search goes over the rows the bar's controls stand for.
    if (m_filterTimer.isActive())
        applyFilter();
    if (!m_pattern)
        return false;
    // A negative position means no row has focus, and the search is then given no starting row.
    const qint64 focused = m_log->focusedPosition();
    const std::optional<DatagramSearcher::Hit> hit =
        DatagramSearcher(*m_pattern)
            .find(m_log->shownRows(), focused < 0 ? std::nullopt : std::optional<quint64>(focused),
                  forward);
    if (!hit) {
        setNote(GetText(Messages::FindNotFound));
        return false;
    }
    m_log->setFocusedPosition(qint64(hit->position));
    // An empty note clears an earlier "not found" or wrap note.
    QString note;
    if (hit->wrapped)
        note = GetText(forward ? Messages::FindWrappedToStart : Messages::FindWrappedToEnd);
    setNote(note);
    // The focus moved, so the ordinal is shown for the new row.
    showCount();
    return true;
}

void TLogFindBar::restartCount()
{
    // With no pattern the counter restarts on empty bytes, and resumeCount then keeps the timer
    // stopped.
    m_counter.restart(DatagramSearcher(m_pattern.value_or(QByteArray())));
    resumeCount();
}

void TLogFindBar::resumeCount()
{
    // Nobody reads the count of a closed bar: counting waits until it shows.
    if (m_pattern && isVisible())
        m_countTimer.start();
    else
        m_countTimer.stop();
    showCount();
}

void TLogFindBar::countSlice()
{
    // step() returns true once all rows are counted; stopping the timer also drops the trailing
    // "…".
    if (m_counter.step(CountSlice))
        m_countTimer.stop();
    showCount();
}

QString TLogFindBar::countText() const
{
    if (!m_pattern)
        return QString();
    const qint64 focused = m_log->focusedPosition();
    // Ordinal 0 when no row has focus, e.g. "0 z 40".
    const quint64 ordinal = focused < 0 ? 0 : m_counter.ordinalOf(quint64(focused));
    QString text = GetText(Messages::FindCount);
    // The two replaces fill the "%d"s in order: the ordinal first, then the count.
    text.replace(text.indexOf(u"%d"_s), 2, QString::number(ordinal));
    text.replace(text.indexOf(u"%d"_s), 2, QString::number(m_counter.count()));
    // The count is still growing.
    return m_countTimer.isActive() ? text + u"…"_s : text;
}

QString TLogFindBar::noteText() const
{
    return lFindNote->text();
}

void TLogFindBar::showCount()
{
    // A hidden bar's label is left as it is; resumeCount in showEvent brings it up to date.
    if (isVisible())
        lFindCount->setText(countText());
}

void TLogFindBar::setNote(const QString &text)
{
    lFindNote->setText(text);
}

void TLogFindBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The outline is shown again for the pattern kept while the bar was closed.
    m_log->setMatchPattern(m_pattern.value_or(QByteArray()));
    resumeCount();
}

void TLogFindBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_log->setMatchPattern(QByteArray());
    // The counter keeps its progress; showEvent resumes from there.
    m_countTimer.stop();
}

void TLogFindBar::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        // Enter searches forward, and Shift+Enter backward.
        findNext(!event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        // Focus goes back to the log so that the next keys reach it.
        m_log->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Other keys get the default handling.
    QWidget::keyPressEvent(event);
}
