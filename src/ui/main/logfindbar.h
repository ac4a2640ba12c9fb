#pragma once

#include "capture/datagramfilter.h"
#include "capture/datagrammatchcounter.h"
#include "capture/datagramsearcher.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TTerminalLogView;

// The find and filter bar under the log, hidden until Ctrl+F. Its first line
// finds bytes written as characters, hex pairs or brace notation: F3 or Enter
// goes to the next shown row holding them, Shift with either to the previous
// one, going round the ends with a note; the log outlines every occurrence,
// and the bar counts the rows holding them ("3 z 40"), a slice at a time
// between the window's other work and only while the bar is open; opening it
// brings the count up to date. Its second line filters the log by
// direction, validity, the ADR, SIG and INST of frames, and the bytes of the
// first line; typed text filters once the typing pauses, a ticked box at once.
// Escape closes the bar; the filter stays.
class TLogFindBar : public QWidget
{
    Q_OBJECT

public:
    TLogFindBar(TTerminalLogView *log, QWidget *parent);

    // Ctrl+F, F3 and Shift+F3; the window adds them to itself so that they
    // act wherever its focus is.
    QAction *aFind = nullptr;
    QAction *aFindNext = nullptr;
    QAction *aFindPrevious = nullptr;

    // Opens the bar and puts the focus into the find text.
    void openBar();
    // Goes to the next (previous) shown row holding the bytes; false when no
    // row holds them or the text stands for no bytes.
    bool findNext(bool forward);
    // F3 and Shift+F3.
    void findAgain(bool forward);

    // The count shown, "n z m", once the counting has ended; empty while the
    // text stands for no bytes.
    [[nodiscard]] QString countText() const;
    // A note: the search went round, nothing was found, the text is not in
    // the notation, or a field value is not a byte.
    [[nodiscard]] QString noteText() const;
    [[nodiscard]] bool isCounting() const { return m_countTimer.isActive(); }
    // The filter the bar's controls stand for.
    [[nodiscard]] DatagramFilter filter() const;
    // Sets the controls to let every row through, and filters at once.
    void clearFilter();
    // Shows the bar and lets only the frames of the address through, with
    // the rest of the filter as it is; filters at once.
    void filterByAddress(quint8 adr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The log outlines the matches, and the bar counts them, only while the
    // bar is open.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildFindLine();
    void buildFilterLine();
    [[nodiscard]] SearchNotation notation() const;
    void patternChanged();
    // Filters after a pause in the typing; applyFilter() filters now.
    void scheduleFilter();
    void applyFilter();
    // Counts afresh (the pattern or the shown rows changed), or goes on
    // counting rows not counted yet.
    void restartCount();
    void resumeCount();
    void countSlice();
    void showCount();
    void setNote(const QString &text);

    TTerminalLogView *m_log;
    std::optional<QByteArray> m_pattern;
    DatagramMatchCounter m_counter;
    QTimer m_countTimer;
    QTimer m_filterTimer;
    bool m_badFieldValue = false;

    QLineEdit *eFind = nullptr;
    QRadioButton *rbFindCharacters = nullptr;
    QRadioButton *rbFindHex = nullptr;
    QRadioButton *rbFindNotation = nullptr;
    QToolButton *bFindPrevious = nullptr;
    QToolButton *bFindNext = nullptr;
    QLabel *lFindCount = nullptr;
    QLabel *lFindNote = nullptr;
    QCheckBox *cbFilterRx = nullptr;
    QCheckBox *cbFilterTx = nullptr;
    QCheckBox *cbFilterValid = nullptr;
    QCheckBox *cbFilterInvalid = nullptr;
    QLineEdit *eFilterAdr = nullptr;
    QLineEdit *eFilterSig = nullptr;
    QLineEdit *eFilterInst = nullptr;
    QCheckBox *cbFilterContains = nullptr;
    QAction *aFilterTimedOut = nullptr;
    QAction *aFilterUnsolicited = nullptr;
};
