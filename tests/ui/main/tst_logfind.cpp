// The log's find bar, filter, selection and copying, on real widgets.

#include "ui/main/logfilternote.h"
#include "ui/main/logfindbar.h"
#include "ui/main/terminallogview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor MatchColour(200, 0, 0);

// The log and its bar, as the main window lays them out.
struct FindFixture
{
    std::shared_ptr<DatagramStore> store = std::make_shared<DatagramStore>();
    QWidget window;
    TTerminalLogView *view = new TTerminalLogView(store, &window);
    TLogFilterNote *note = new TLogFilterNote(view, &window);
    TLogFindBar *bar = new TLogFindBar(view, &window);

    FindFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view, 1);
        layout->addWidget(note);
        layout->addWidget(bar);
        QObject::connect(note, &TLogFilterNote::clearRequested, bar, &TLogFindBar::clearFilter);
        window.addActions({bar->aFind, bar->aFindNext, bar->aFindPrevious});
        window.resize(700, 400);
        window.show();
        window.activateWindow();
        // The keys of the bar's actions reach only an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    void add(Direction direction, const QByteArray &bytes, bool valid = true,
             qint64 time = Datagram::NoTime)
    {
        store->append(direction, bytes, valid, time);
        view->AddPacketRow();
        view->beginUpdate();
        view->endUpdate();
    }

    template <typename T>
    T *child(const char *name) const
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }

    void type(const QString &text) { child<QLineEdit>("eFind")->setText(text); }

    QImage grab() const { return view->viewport()->grab().toImage(); }

    // The capture numbers of the shown rows.
    [[nodiscard]] QList<qint64> shownRows() const
    {
        QList<qint64> rows;
        for (quint64 position = 0; position < view->shownRowCount(); ++position)
            rows << qint64(view->shownRows().rowAt(position));
        return rows;
    }
};

// Rows 0..4: two Rx frames of ADR 1 and 2, a Tx line, an invalid Rx line,
// and a Tx frame of ADR 1.
void fill(FindFixture &log)
{
    log.add(Direction::Rx, QByteArray::fromHex("2A610008010223148107AA0D"));
    log.add(Direction::Rx, QByteArray::fromHex("2A6100080202231481079F0D"));
    log.add(Direction::Tx, "HELLO\r");
    log.add(Direction::Rx, "AT\r", false);
    log.add(Direction::Tx, QByteArray::fromHex("2A6100050105060A0D"));
}

int countPixels(const QImage &image, const QRect &rect, QColor colour)
{
    int count = 0;
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
        for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

class TestLogFind : public QObject
{
    Q_OBJECT

private slots:
    // Ctrl+F opens the bar with the focus in the text; F3, Enter and their
    // Shift forms step through the rows holding the bytes, going round with
    // a note; Escape closes the bar and gives the log the focus.
    void findBarSteps()
    {
        FindFixture log;
        fill(log);
        QVERIFY(log.bar->isHidden());
        QTest::keyClick(log.view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(log.bar->isVisible());
        auto *edit = log.child<QLineEdit>("eFind");
        QTRY_VERIFY(edit->hasFocus());

        log.child<QRadioButton>("rbFindHex")->setChecked(true);
        QTest::keyClicks(edit, u"2a 61 00 08 01"_s);
        log.view->setFocusedRow(4);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(log.view->focusedRow(), 0);
        QCOMPARE(log.bar->noteText(), u"Hledání pokračovalo od začátku"_s);
        QTRY_COMPARE(log.bar->countText(), u"1 z 1"_s);

        log.child<QRadioButton>("rbFindNotation")->setChecked(true);
        log.type(u"{$2A,97}"_s);
        QTest::keyClick(edit, Qt::Key_F3);
        QCOMPARE(log.view->focusedRow(), 1);
        QVERIFY(log.bar->noteText().isEmpty());
        QTRY_COMPARE(log.bar->countText(), u"2 z 3"_s);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(log.view->focusedRow(), 0);
        QCOMPARE(log.bar->countText(), u"1 z 3"_s);
        // Clicking a row that holds no match leaves no ordinal.
        QTest::mouseClick(log.view->viewport(), Qt::LeftButton, {}, log.view->rowRect(2).center());
        QCOMPARE(log.bar->countText(), u"0 z 3"_s);
        log.view->setFocusedRow(0);
        QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(log.view->focusedRow(), 4);
        QCOMPARE(log.bar->noteText(), u"Hledání pokračovalo od konce"_s);

        log.child<QRadioButton>("rbFindCharacters")->setChecked(true);
        log.type(u"nowhere"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(log.view->focusedRow(), 4);
        QCOMPARE(log.bar->noteText(), u"Nenalezeno"_s);
        QTRY_COMPARE(log.bar->countText(), u"0 z 0"_s);

        log.child<QRadioButton>("rbFindHex")->setChecked(true);
        log.type(u"2A 6"_s);
        QCOMPARE(log.bar->noteText(), u"Text není zapsán ve zvolené notaci"_s);
        QVERIFY(!log.bar->findNext(true));

        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(log.bar->isHidden());
        QVERIFY(log.view->hasFocus());

        // F3 on the closed bar finds again and shows the bar with its count.
        log.type(u"48 45"_s);
        QTest::keyClick(log.view, Qt::Key_F3);
        QVERIFY(log.bar->isVisible());
        QCOMPARE(log.view->focusedRow(), 2);
        QTRY_COMPARE(log.bar->countText(), u"1 z 1"_s);
    }

    // Every occurrence in the drawn rows is outlined, also one that runs
    // from one drawn line of a row into the next.
    void outlinesMatchesAcrossLines()
    {
        FindFixture log;
        const int perLine = log.view->logLayout().bytesPerLine();
        QByteArray longRow(perLine * 2, 'x');
        longRow.replace(perLine - 2, 4, "WXYZ");
        log.add(Direction::Rx, longRow);
        log.add(Direction::Rx, "no match here\r");
        QCOMPARE(countPixels(log.grab(), log.view->viewport()->rect(), MatchColour), 0);

        log.bar->openBar();
        log.type(u"WXYZ"_s);
        const QImage image = log.grab();
        const LogLayout &layout = log.view->logLayout();
        const int top = log.view->rowRect(0).top();
        // The end of the first line and the start of the second are outlined.
        QVERIFY(countPixels(image, layout.hexRect(perLine - 1, 0, top), MatchColour) > 0);
        QVERIFY(countPixels(image, layout.hexRect(0, 1, top), MatchColour) > 0);
        QVERIFY(countPixels(image, layout.charRect(1, 1, top), MatchColour) > 0);
        QCOMPARE(countPixels(image, layout.hexRect(3, 1, top), MatchColour), 0);
        // The outline's bottom edge lies on the first pixel row under its line.
        QCOMPARE(countPixels(image, log.view->rowRect(1).adjusted(0, 1, 0, 0), MatchColour), 0);

        // Closed, the bar leaves no outline behind.
        log.bar->hide();
        QCOMPARE(countPixels(log.grab(), log.view->viewport()->rect(), MatchColour), 0);
    }

    // The filter shows the rows it lets through under their capture numbers;
    // the log follows new traffic among them, and rows it hides neither show
    // nor move the focus.
    void filterKeepsNumbersAndFollows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("rows");
        QTest::addColumn<bool>("bad");
        const QList<qint64> all{0, 1, 2, 3, 4};
        QTest::newRow("Rx only") << u"cbFilterTx"_s << QString() << QList<qint64>{0, 1, 3} << false;
        QTest::newRow("valid only")
            << u"cbFilterInvalid"_s << QString() << QList<qint64>{0, 1, 2, 4} << false;
        QTest::newRow("ADR 1") << u"eFilterAdr"_s << u"1"_s << QList<qint64>{0, 4} << false;
        QTest::newRow("ADR $02") << u"eFilterAdr"_s << u"$02"_s << QList<qint64>{1} << false;
        QTest::newRow("ADR 0x01") << u"eFilterAdr"_s << u" 0x01 "_s << QList<qint64>{0, 4} << false;
        QTest::newRow("SIG 5") << u"eFilterSig"_s << u"5"_s << QList<qint64>{4} << false;
        QTest::newRow("INST 23h") << u"eFilterInst"_s << u"23h"_s << QList<qint64>{0, 1} << false;
        QTest::newRow("bad value filters nothing") << u"eFilterAdr"_s << u"300"_s << all << true;
        QTest::newRow("negative value") << u"eFilterAdr"_s << u"-1"_s << all << true;
        QTest::newRow("prefix alone") << u"eFilterSig"_s << u"0x"_s << all << true;
        QTest::newRow("not a number") << u"eFilterInst"_s << u"1 2"_s << all << true;
    }
    void filterKeepsNumbersAndFollows()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QList<qint64>, rows);
        QFETCH(bool, bad);
        FindFixture log;
        fill(log);
        log.bar->openBar();
        if (auto *box = log.window.findChild<QCheckBox *>(control))
            box->setChecked(false);
        else
            log.window.findChild<QLineEdit *>(control)->setText(text);

        // Typed values filter once the typing pauses; a bad one says so then.
        QTRY_COMPARE(log.shownRows(), rows);
        QTRY_COMPARE(log.bar->noteText().isEmpty(), !bad);
        QCOMPARE(log.view->rowCount(), 5u);
        // The last shown row stays focused; its rectangle and number are the
        // capture's.
        QCOMPARE(log.view->focusedRow(), rows.last());
        QCOMPARE(log.view->rowAt(log.view->rowRect(quint64(rows.first())).top()), rows.first());
        QVERIFY(!log.view->rowRect(quint64(rows.last())).isEmpty());

        // A new row that passes is followed; rows of the other kind do not
        // show.
        log.add(Direction::Rx, "LATE LINE\r", true);
        log.add(Direction::Rx, QByteArray::fromHex("2A6100080102231481079F0D"));
        const qint64 last = qint64(log.view->shownRows().rowAt(log.view->shownRowCount() - 1));
        QCOMPARE(log.view->focusedRow(), last);
    }

    // While a filter hides rows, the log says how many of how many it shows,
    // also with the bar closed and as rows come; one click clears every
    // control of the filter and shows every row again.
    void filterNoteTellsAndClears()
    {
        FindFixture log;
        fill(log);
        QVERIFY(log.note->isHidden());
        log.bar->openBar();
        log.child<QCheckBox>("cbFilterRx")->setChecked(false);
        log.child<QLineEdit>("eFilterAdr")->setText(u"1"_s);
        QTRY_COMPARE(log.shownRows(), QList<qint64>{4});
        QTest::keyClick(log.child<QLineEdit>("eFind"), Qt::Key_Escape);
        QVERIFY(log.bar->isHidden());
        QVERIFY(log.note->isVisible());
        QCOMPARE(log.note->noteText(), u"filtr: 1 z 5 řádků"_s);
        for (int i = 0; i < 2340; ++i)
            log.store->append(Direction::Rx, "AT\r", false, Datagram::NoTime);
        log.view->AddPacketRow();
        QCOMPARE(log.note->noteText(), u"filtr: 1 z 2\u00A0345 řádků"_s);
        // The line follows a moment later, not at every hand-over.
        QTRY_COMPARE(log.child<QLabel>("lFilterNote")->text(), log.note->noteText());

        QTest::mouseClick(log.child<QToolButton>("bClearFilter"), Qt::LeftButton);
        QCOMPARE(log.view->shownRowCount(), 2345u);
        QVERIFY(log.note->isHidden());
        QVERIFY(log.bar->filter().isEmpty());
        QVERIFY(log.child<QCheckBox>("cbFilterRx")->isChecked());
        QVERIFY(log.child<QLineEdit>("eFilterAdr")->text().isEmpty());
    }

    // Typing a value filters the capture once, when the typing pauses, not
    // at every key; Enter filters at once by what was typed.
    void typedValuesFilterOnce()
    {
        FindFixture log;
        fill(log);
        log.bar->openBar();
        QSignalSpy refiltered(log.view, &TTerminalLogView::shownRowsChanged);
        QTest::keyClicks(log.child<QLineEdit>("eFilterInst"), u"23h"_s);
        QCOMPARE(refiltered.size(), 0);
        QTRY_COMPARE(log.shownRows(), (QList<qint64>{0, 1}));
        QCOMPARE(refiltered.size(), 1);

        log.child<QCheckBox>("cbFilterContains")->setChecked(true);
        refiltered.clear();
        QTest::keyClicks(log.child<QLineEdit>("eFind"), u"HELLO"_s);
        QTRY_COMPARE(refiltered.size(), 1);
        QTest::qWait(300);
        QCOMPARE(refiltered.size(), 1);
        QCOMPARE(log.shownRows(), QList<qint64>());

        auto *adr = log.child<QLineEdit>("eFilterAdr");
        log.child<QLineEdit>("eFilterInst")->clear();
        log.type(u"*"_s);
        QTest::keyClicks(adr, u"2"_s);
        QTest::keyClick(adr, Qt::Key_Return);
        QCOMPARE(log.shownRows(), QList<qint64>{1});
        QCOMPARE(log.view->focusedRow(), 1);
    }

    // The count runs only while the bar is open: traffic and refiltering
    // behind a closed bar count nothing, and opening it brings the count up
    // to date.
    void countsOnlyWhileOpen()
    {
        FindFixture log;
        fill(log);
        log.bar->openBar();
        log.type(u"HELLO"_s);
        QTRY_VERIFY(!log.bar->isCounting());
        QCOMPARE(log.bar->countText(), u"0 z 1"_s);

        log.bar->hide();
        for (int i = 0; i < 3; ++i)
            log.add(Direction::Tx, "HELLO\r");
        QVERIFY(!log.bar->isCounting());
        log.child<QCheckBox>("cbFilterRx")->setChecked(false);
        QVERIFY(!log.bar->isCounting());
        QTest::qWait(20);
        QCOMPARE(log.bar->countText(), u"0 z 0"_s);

        log.bar->show();
        QTRY_COMPARE(log.bar->countText(), u"4 z 4"_s);
        QCOMPARE(log.child<QLabel>("lFindCount")->text(), u"4 z 4"_s);
    }

    // The filter on the bytes of the find line; clearing the log empties it.
    void filterOnFoundBytes()
    {
        FindFixture log;
        fill(log);
        log.bar->openBar();
        log.type(u"HELLO"_s);
        log.child<QCheckBox>("cbFilterContains")->setChecked(true);
        QCOMPARE(log.view->shownRowCount(), 1u);
        QCOMPARE(log.view->focusedRow(), 2);
        log.type(u"A"_s);
        QTRY_COMPARE(log.view->focusedRow(), 3);
        QCOMPARE(log.view->shownRowCount(), 1u);
        log.view->clear();
        QCOMPARE(log.view->shownRowCount(), 0u);
        log.add(Direction::Tx, "NONE\r");
        log.add(Direction::Tx, "ANSWER\r");
        QCOMPARE(log.view->shownRowCount(), 1u);
        QCOMPARE(log.view->focusedRow(), 1);
    }

    // Shift with arrows or a click selects a range, Ctrl+A all rows; Ctrl+C
    // and Ctrl+Shift+C copy them; a click alone selects one row again; a
    // right click inside the selection keeps it for the pop-up menu.
    void selectsAndCopies()
    {
        FindFixture log;
        fill(log);
        log.view->setFocus();
        log.view->setFocusedRow(1);
        QTest::keyClick(log.view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(log.view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(log.view->selectedRowCount(), 3u);
        QVERIFY(log.view->isRowSelected(1) && log.view->isRowSelected(3));
        QVERIFY(!log.view->isRowSelected(0) && !log.view->isRowSelected(4));

        QTest::keyClick(log.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 u"1\tRx\t2A 61 00 08 02 02 23 14 81 07 9F 0D\t*a......\u0081.\u017A.\n"
                 u"2\tTx\t48 45 4C 4C 4F 0D\tHELLO.\n"
                 u"3\tRx\t41 54 0D\tAT.\n"_s);
        QTest::keyClick(log.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 u"{$2A,$61,$00,$08,$02,$02,$23,$14,$81,$07,$9F,$0D}\n"
                 u"{$48,$45,$4C,$4C,$4F,$0D}\n{$41,$54,$0D}"_s);

        // A right click inside the selection keeps it; the pop-up copies it.
        QTest::mouseClick(log.view->viewport(), Qt::RightButton, {}, log.view->rowRect(2).center());
        QCOMPARE(log.view->selectedRowCount(), 3u);
        log.view->copyNotationAction()->trigger();
        QVERIFY(QApplication::clipboard()->text().endsWith(u"{$41,$54,$0D}"_s));
        QVERIFY(log.view->popupMenu()->actions().contains(log.view->copyAction()));

        QTest::mouseClick(log.view->viewport(), Qt::LeftButton, {}, log.view->rowRect(0).center());
        QCOMPARE(log.view->selectedRowCount(), 1u);
        QTest::mouseClick(log.view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          log.view->rowRect(2).center());
        QCOMPARE(log.view->selectedRowCount(), 3u);
        QCOMPARE(log.view->focusedRow(), 2);

        // Ctrl+A moves the focus to the last row, and says so.
        QSignalSpy focusMoved(log.view, &TTerminalLogView::focusedRowChanged);
        QTest::keyClick(log.view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(log.view->selectedRowCount(), 5u);
        QCOMPARE(focusMoved.size(), 1);
        log.view->copyAction()->trigger();
        QCOMPARE(QApplication::clipboard()->text().count(u'\n'), 5);
        QTest::keyClick(log.view, Qt::Key_Up);
        QCOMPARE(log.view->selectedRowCount(), 1u);
    }

    // Copying under a filter takes the shown rows, with their own numbers.
    // While the time column is shown, a copied row carries its local time
    // after the direction; a row without a time leaves that column empty.
    void copiesTheTimeWhenShown()
    {
        FindFixture log;
        const QDateTime time(QDate(2026, 12, 12), QTime(21, 14, 3, 517));
        log.add(Direction::Rx, "AT\r", false, time.toMSecsSinceEpoch());
        log.add(Direction::Tx, "OK\r", false);
        log.view->setFocus();
        QTest::keyClick(log.view, Qt::Key_A, Qt::ControlModifier);
        log.view->setTimestampsShown(true);
        QTest::keyClick(log.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 u"0\tRx\t21:14:03.517\t41 54 0D\tAT.\n1\tTx\t\t4F 4B 0D\tOK.\n"_s);
        log.view->setTimestampsShown(false);
        QTest::keyClick(log.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 u"0\tRx\t41 54 0D\tAT.\n1\tTx\t4F 4B 0D\tOK.\n"_s);
    }

    // Copying more rows than a slice is done under a progress window, with
    // timers running in between, and gives what a copy at once gives.
    void copyingManyRowsShowsProgress()
    {
        FindFixture log;
        const quint64 rows = TTerminalLogView::CopySliceRows * 2 + 7;
        for (quint64 i = 0; i < rows; ++i)
            log.add(i % 2 ? Direction::Tx : Direction::Rx,
                    QByteArray::number(i).rightJustified(6, '0') + '\r');
        log.view->selectAll();
        for (QAction *action : {log.view->copyAction(), log.view->copyNotationAction()}) {
            bool progressShown = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &watch, [&progressShown] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    progressShown |=
                        widget->objectName() == u"fProgressSimple" && widget->isVisible();
            });
            watch.start(0);
            action->trigger();
            watch.stop();
            QVERIFY(progressShown);
            QCOMPARE(QApplication::clipboard()->text(), action == log.view->copyAction()
                                                            ? log.view->selectionText()
                                                            : log.view->selectionNotation());
        }
        QCOMPARE(QApplication::clipboard()->text().count(u'\n'), qsizetype(rows) - 1);
        QVERIFY(QApplication::clipboard()->text().startsWith(u"{$30,$30,"_s));
    }

    void copiesShownRowsOnly()
    {
        FindFixture log;
        fill(log);
        log.child<QCheckBox>("cbFilterRx")->setChecked(false);
        log.view->selectAll();
        log.view->copyAction()->trigger();
        const QStringList lines =
            QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(u"2\tTx\t"_s));
        QVERIFY(lines[1].startsWith(u"4\tTx\t"_s));
    }
};

QTEST_MAIN(TestLogFind)
#include "tst_logfind.moc"
