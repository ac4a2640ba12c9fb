/*
 * Tests TIntEdit, an integer line edit with up and down arrows, a range, step sizes and a message
 * when a value is out of range. Window provides a shown, active window, so that the focus can
 * leave the edit and set off its check on exit. Its enter method types digits and minus signs key
 * by key, since the key filter drops other characters, and pastes any other text. init routes
 * message boxes and beeps into m_messages and m_beeps before every test function, and cleanup
 * drops both hooks, so no test shows a real dialog or makes a sound. The data rows trace
 * correction on leaving, key filtering and the clipboard, stepping by keys and arrows, the range
 * setters, the sign colouring and the Return key.
 */
#include "core/beep.h"
#include "ui/common/messagebox.h"
#include "ui/link/intedit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A shown, active window with the edit and a second control to move the
// focus to.
struct Window
{
    // Owns edit and other through Qt parenting, so the raw pointers need no delete; it is declared
    // first because the initialisers that follow pass its address.
    QWidget window;
    TIntEdit *edit = new TIntEdit(&window);
    QLineEdit *other = new QLineEdit(&window);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    bool focusEdit()
    {
        // Focus is only given within an active window, so the function waits for activation and
        // then reports the actual focus state instead of assuming it.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        edit->setFocus(Qt::OtherFocusReason);
        return edit->hasFocus();
    }
    // Types the text: digits and signs by key, anything else by pasting.
    void enter(const QString &text)
    {
        edit->clear();
        // A single character outside 0 to 9 and '-' sends the whole text through the clipboard,
        // because the key filter would drop letters, blanks, '$' or 'x' typed by key.
        bool typeable = true;
        for (QChar c : text)
            typeable = typeable && ((c >= u'0' && c <= u'9') || c == u'-');
        if (typeable) {
            QTest::keyClicks(edit, text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            // Ctrl+V passes the filter unfiltered, so the text lands exactly as given.
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
    }
};

} // namespace

class TestIntEdit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Reset for every test function, because the tests compare exact totals.
        m_messages.clear();
        m_beeps = 0;
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
        SetBeepHandler([this] { ++m_beeps; });
    }
    void cleanup()
    {
        // Empty functions drop the hooks, which capture this test object.
        SetMessagePresenter({});
        SetBeepHandler({});
    }

    void createdWithDefaults()
    {
        TIntEdit edit;
        QCOMPARE(edit.text(), QStringLiteral("0"));
        QCOMPARE(edit.MinValue(), 0);
        QCOMPARE(edit.MaxValue(), 100);
        QCOMPARE(edit.Increment(), 1);
        QCOMPARE(edit.PageMult(), 10);
        QCOMPARE(edit.ShowName(), QStringLiteral("Hodnota"));
        QVERIFY(edit.AutoCorrect() && edit.EditorEnabled() && edit.UpDownEnable());
        QVERIFY(!edit.FailureBeep() && !edit.Colored());
    }

    // The port edit of the connection dialog: 0 to 65536, corrected.
    void leavingCorrectsTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // Each text is compared unchanged before Tab and corrected after it; e.g. "70000" is above
        // 65536 and is cut to it, "$1F" is hex 1F = 31, and everything after the last digit is
        // dropped, so "12a" gives 12.
        QTest::newRow("in range") << "8080"
                                  << "8080";
        QTest::newRow("above the maximum") << "70000"
                                           << "65536";
        // A number too big for an int is still clamped to the maximum.
        QTest::newRow("far above int") << "99999999999"
                                       << "65536";
        QTest::newRow("below the minimum") << "-5"
                                           << "0";
        // Empty text and a lone minus are not numbers and end as 0, which is also the minimum
        // here.
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("minus only") << "-"
                                    << "0";
        QTest::newRow("letters after digits") << "12a"
                                              << "12";
        QTest::newRow("hex with dollar") << "$1F"
                                         << "31";
        QTest::newRow("hex with 0x") << "0x10"
                                     << "16";
        QTest::newRow("leading blanks") << "  42"
                                        << "42";
        QTest::newRow("trailing blank") << "42 "
                                        << "42";
    }
    void leavingCorrectsTheText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        Window w;
        w.edit->SetMaxValue(65536);
        QVERIFY(w.focusEdit());
        w.enter(typed);
        // The text is still exactly what was entered, so any change seen below comes from leaving
        // the edit.
        QCOMPARE(w.edit->text(), typed);

        // AutoCorrect is on by default, so leaving corrects the text and lets the focus go without
        // a message.
        QTest::keyClick(w.edit, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QCOMPARE(w.edit->text(), result);
        QCOMPARE(w.edit->Value(), result.toInt());
        QVERIFY(m_messages.isEmpty());
    }

    void keyFilter_data()
    {
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<bool>("editorEnabled");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("result");

        QTestEventList typing;
        // Only digits and '-' survive typing: "1a 2+b-3.," leaves "12-3", Backspace removes the 3
        // and the 4 is appended, giving "12-4".
        typing.addKeyClicks(QStringLiteral("1a 2+b-3.,"));
        typing.addKeyClick(Qt::Key_Backspace);
        typing.addKeyClicks(QStringLiteral("4"));
        QTest::newRow("only digits and minus") << typing << true << QString() << "12-4";

        QTestEventList selectAll;
        selectAll.addKeyClicks(QStringLiteral("12"));
        // Ctrl+A is swallowed, so nothing is selected and the 3 is appended instead of replacing
        // the text.
        selectAll.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        selectAll.addKeyClicks(QStringLiteral("3"));
        QTest::newRow("ctrl+a dropped") << selectAll << true << QString() << "123";

        QTestEventList cutByCtrlX;
        cutByCtrlX.addKeyClicks(QStringLiteral("55"));
        cutByCtrlX.addKeyClick(Qt::Key_Home, Qt::ShiftModifier);
        // Ctrl+X does not cut, so the selected "55" stays.
        cutByCtrlX.addKeyClick(Qt::Key_X, Qt::ControlModifier);
        QTest::newRow("ctrl+x dropped") << cutByCtrlX << true << QString() << "55";

        QTestEventList cutByShiftDelete;
        cutByShiftDelete.addKeyClicks(QStringLiteral("55"));
        cutByShiftDelete.addKeyClick(Qt::Key_Home, Qt::ShiftModifier);
        // Shift+Delete does cut, but only while EditorEnabled; with it off, digits can still be
        // typed but the cut is refused.
        cutByShiftDelete.addKeyClick(Qt::Key_Delete, Qt::ShiftModifier);
        QTest::newRow("cut") << cutByShiftDelete << true << QString() << "";
        QTest::newRow("cut refused") << cutByShiftDelete << false << QString() << "55";

        QTestEventList paste;
        paste.addKeyClicks(QStringLiteral("1"));
        // Ctrl+V and Shift+Insert both paste unfiltered, so "x9" goes in twice: "1" + "x9" + "x9";
        // with EditorEnabled off, neither paste does anything.
        paste.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        paste.addKeyClick(Qt::Key_Insert, Qt::ShiftModifier);
        QTest::newRow("paste unfiltered") << paste << true << "x9"
                                          << "1x9x9";
        QTest::newRow("paste refused") << paste << false << "x9"
                                       << "1";

        QTestEventList copy;
        copy.addKeyClicks(QStringLiteral("77"));
        copy.addKeyClick(Qt::Key_Home, Qt::ShiftModifier);
        // Ctrl+C works: the selected "77" is copied, End drops the selection, and the paste
        // appends it.
        copy.addKeyClick(Qt::Key_C, Qt::ControlModifier);
        copy.addKeyClick(Qt::Key_End);
        copy.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        QTest::newRow("copy and paste") << copy << true << QString() << "7777";
    }
    void keyFilter()
    {
        QFETCH(QTestEventList, keys);
        QFETCH(bool, editorEnabled);
        QFETCH(QString, clipboard);
        QFETCH(QString, result);
        // Rows with no clipboard text start from an empty clipboard; the copy row depends on this.
        QGuiApplication::clipboard()->setText(clipboard);
        TIntEdit edit;
        edit.SetEditorEnabled(editorEnabled);
        // A new edit starts with "0", so the text is cleared to make the expected result the whole
        // typed text.
        edit.clear();
        keys.simulate(&edit);
        QCOMPARE(edit.text(), result);
    }

    void steps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("result");
        // Range -50 to 100, Increment 2, PageMult 5.
        QTest::newRow("up") << "0" << int(Qt::Key_Up) << false << 2;
        QTest::newRow("down") << "0" << int(Qt::Key_Down) << false << -2;
        // Ctrl makes a step ten times larger: Up from 0 gives 2 and Ctrl+Up gives 20; Page Up
        // moves by Increment × PageMult = 10, and Ctrl+Page Up by 100, taking -50 to 50.
        QTest::newRow("ctrl+up") << "0" << int(Qt::Key_Up) << true << 20;
        QTest::newRow("page up") << "0" << int(Qt::Key_PageUp) << false << 10;
        QTest::newRow("ctrl+page up") << "-50" << int(Qt::Key_PageUp) << true << 50;
        // A step past the limit is clamped, not refused: -45 - 10 stops at -50.
        QTest::newRow("page down stops at min") << "-45" << int(Qt::Key_PageDown) << false << -50;
        QTest::newRow("down at min stays") << "-50" << int(Qt::Key_Down) << false << -50;
        QTest::newRow("up at max stays") << "100" << int(Qt::Key_Up) << false << 100;
        QTest::newRow("typed text is the start") << "7" << int(Qt::Key_Up) << false << 9;
        // The text 300 is first held to the maximum 100, then stepped down to 98.
        QTest::newRow("typed text out of range") << "300" << int(Qt::Key_Down) << false << 98;
        // Text that is no number falls back on the stored 33, so Up gives 35.
        QTest::newRow("no number: stored value") << "x" << int(Qt::Key_Up) << false << 35;
    }
    void steps()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(int, result);
        TIntEdit edit;
        edit.SetMinValue(-50);
        edit.SetIncrement(2);
        edit.SetPageMult(5);
        edit.SetValue(33);
        // setText skips the key filter, so a row can start from text that typing cannot produce,
        // such as "x".
        edit.setText(text);
        QTest::keyClick(&edit, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(edit.text(), QString::number(result));
    }

    void arrowsStepAndTakeFocus()
    {
        Window w;
        // The focus is moved away first, to check that a click on an arrow brings it back to the
        // edit.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.other->setFocus();
        w.edit->SetValue(5);
        QTest::mouseClick(w.edit->arrows()->upButton(), Qt::LeftButton);
        QCOMPARE(w.edit->Value(), 6);
        QVERIFY(w.edit->hasFocus());
        QTest::mouseClick(w.edit->arrows()->downButton(), Qt::LeftButton);
        QTest::mouseClick(w.edit->arrows()->downButton(), Qt::LeftButton);
        // 6 - 1 - 1: each click steps by the default Increment of 1.
        QCOMPARE(w.edit->Value(), 4);

        // The arrows lie inside the edit, at its right edge.
        const QRect arrows = w.edit->arrows()->geometry();
        QVERIFY(w.edit->rect().contains(arrows));
        // The right side of the arrows reaches to within 3 pixels of the edit's width.
        QVERIFY(arrows.right() >= w.edit->width() - 3);
    }

    void rangeSetters()
    {
        TIntEdit edit;
        // SetValue clamps into the default range 0 to 100, and the text shows the clamped value.
        edit.SetValue(250);
        QCOMPARE(edit.text(), QStringLiteral("100"));
        edit.SetValue(-3);
        QCOMPARE(edit.text(), QStringLiteral("0"));

        edit.SetMaxValue(60);
        edit.SetValue(50);
        // A minimum set above the maximum is cut down to 60, and the value is raised with it; a
        // maximum set below the minimum is likewise raised to 60.
        edit.SetMinValue(80);
        QCOMPARE(edit.MinValue(), 60);
        QCOMPARE(edit.Value(), 60);
        edit.SetMaxValue(10);
        QCOMPARE(edit.MaxValue(), 60);

        edit.SetMinValue(0);
        // Neither 0 nor -4 is taken as the increment; it stays 1.
        edit.SetIncrement(0);
        edit.SetIncrement(-4);
        QCOMPARE(edit.Increment(), 1);

        // Reading the value reads the text, not the stored value.
        edit.setText(QStringLiteral("17"));
        QCOMPARE(edit.Value(), 17);
        edit.setText(QStringLiteral("17x"));
        // Value reads a text that is not a whole number as 0 rather than as its leading 17, unlike
        // the correction on leaving, which keeps leading digits.
        QCOMPARE(edit.Value(), 0);
    }

    void rangeMessageKeepsTheFocus()
    {
        Window w;
        // With AutoCorrect off, a value out of range is reported instead of changed, and
        // FailureBeep adds one beep to the message.
        w.edit->SetAutoCorrect(false);
        w.edit->SetFailureBeep(true);
        w.edit->SetMinValue(1);
        w.edit->SetMaxValue(10);
        QVERIFY(w.focusEdit());
        w.enter(QStringLiteral("20"));

        QTest::keyClick(w.edit, Qt::Key_Tab);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Hodnota musí být v rozmezí od 1 do 10!")});
        QCOMPARE(m_beeps, 1);
        // The focus returns to the edit with the bad text selected in full, so typing replaces it.
        QVERIFY(w.edit->hasFocus());
        QCOMPARE(w.edit->selectedText(), QStringLiteral("20"));
        QCOMPARE(w.edit->text(), QStringLiteral("20"));

        // A value in range lets the focus go.
        w.enter(QStringLiteral("7"));
        QTest::keyClick(w.edit, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        // The totals stay at one: a value in range raises neither a message nor a beep.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_beeps, 1);
    }

    void colouredShowsTheSign_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QColor>("colour");
        // From 0, Up gives 1 and Down gives -1 (the minimum is -10), and each sign has its own
        // dark colour.
        QTest::newRow("positive navy") << int(Qt::Key_Up) << QColor(0, 0, 128);
        QTest::newRow("negative maroon") << int(Qt::Key_Down) << QColor(128, 0, 0);
    }
    void colouredShowsTheSign()
    {
        QFETCH(int, key);
        QFETCH(QColor, colour);
        TIntEdit edit;
        edit.SetMinValue(-10);
        edit.SetColored(true);
        QTest::keyClick(&edit, Qt::Key(key));
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), colour);
        // Zero has neither sign and shows in black.
        edit.SetValue(0);
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        QTest::keyClick(&edit, Qt::Key(key));
        // Turning Colored off after a signed step sets the text back to black at once.
        edit.SetColored(false);
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    }

    void enterChecksWithoutPressingTheDefaultButton()
    {
        QDialog dialog;
        auto *edit = new TIntEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        // OK is the default button and accepts the dialog, so a Return that reached it would close
        // the dialog.
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("999"));
        // Return runs the range correction, turning 999 into the maximum 100, and does not reach
        // the default button: the dialog stays shown and is not accepted.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("100"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

private:
    // Filled by the hooks that init sets.
    QStringList m_messages;
    int m_beeps = 0;
};

QTEST_MAIN(TestIntEdit)
#include "tst_intedit.moc"
