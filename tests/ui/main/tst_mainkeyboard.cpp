#include "mainwindowfolder.h"
#include "ui/common/messagebox.h"
#include "ui/main/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A key as the user presses it: through the window system's path, to
// whichever widget has the focus, shortcuts first.
void press(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

// A control by its name, a preset button by its caption.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return QStringLiteral("button ") + button->text();
    return QString::fromLatin1(widget->metaObject()->className());
}

// The controls Tab visits from `start` until it comes back there.
QList<QWidget *> tabChain(QWidget &window, QWidget *start, bool forward)
{
    QList<QWidget *> chain;
    start->setFocus(Qt::OtherFocusReason);
    for (int step = 0; step < 80; ++step) {
        chain << QApplication::focusWidget();
        press(window, forward ? Qt::Key_Tab : Qt::Key_Backtab,
              forward ? Qt::NoModifier : Qt::ShiftModifier);
        if (QApplication::focusWidget() == start)
            return chain;
    }
    return {};
}

// Escape closes the open menu; the menu bar keeps the keyboard, as for a
// user. Offscreen, where no window manager hands the activation back, the
// closed menu can still be made the active window by an activation queued
// while it was open, and the menu bar left in keyboard mode opens it again
// on the next Alt key: there the window is activated again and a second
// Escape leaves the menu bar.
void closeMenu(QWidget &window, QMenu *menu)
{
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    if (QGuiApplication::platformName() == u"offscreen") {
        QTest::qWait(100);
        window.activateWindow();
        if (window.focusWidget())
            QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    }
    QTRY_VERIFY(window.isActiveWindow());
}

// The picture of the window around `control`.
QImage around(QWidget &window, QWidget *control)
{
    const QRect area(control->mapTo(&window, QPoint()), control->size());
    return window.grab(area.adjusted(-3, -3, 3, 3)).toImage();
}

} // namespace

// The keyboard in the main window: the link keys and moving through the
// controls with Tab. Under a window manager the window must be active for
// keys to reach it, as for a user.
class TestMainKeyboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }

    void init()
    {
        m_messages.clear();
        enterEmptyFolder(m_dir);
    }

    // Alt+C and Alt+D act on the link as it is when pressed, whatever the
    // File menu showed when it was last open; the menu's items are still
    // enabled by the link's state when it opens.
    void linkKeysFollowTheLinkNotTheMenu()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        writeConfig(QStringLiteral(R"(<tarvel_terminal>
            <connection type="TCP" ip="127.0.0.1" port="%1" status="ok" time="46000,5"/>
            </tarvel_terminal>)")
                        .arg(server.serverPort())
                        .toUtf8());
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(window.session().isLinkOpen());
        QVERIFY(server.hasPendingConnections());
        server.nextPendingConnection();

        auto *file = child<QMenu>(window, "mimFile");
        auto *open = child<QAction>(window, "mimOpen");
        auto *close = child<QAction>(window, "mimDisconnect");
        // The items show the keys.
        QVERIFY(open->text().endsWith(u"\tAlt+C"));
        QVERIFY(close->text().endsWith(u"\tAlt+D"));
        // The user was typing on the send line.
        child(window, "Edit1")->setFocus(Qt::MouseFocusReason);
        window.menuBar()->setActiveAction(file->menuAction());
        QTRY_VERIFY(file->isVisible());
        QVERIFY(!open->isEnabled());
        QVERIFY(close->isEnabled());
        closeMenu(window, file);

        // Connected: Alt+C does nothing, Alt+D disconnects.
        press(window, Qt::Key_C, Qt::AltModifier);
        QTest::qWait(200);
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(window.session().isLinkOpen());
        press(window, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!window.session().isLinkOpen());

        // Disconnected, with the menu last shown connected: Alt+C connects.
        press(window, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(server.hasPendingConnections());
        server.nextPendingConnection();
        QTRY_VERIFY(window.session().isLinkOpen());

        // The menu shown disconnected, then Alt+D while connected.
        press(window, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!window.session().isLinkOpen());
        window.menuBar()->setActiveAction(file->menuAction());
        QTRY_VERIFY(file->isVisible());
        QVERIFY(open->isEnabled());
        QVERIFY(!close->isEnabled());
        closeMenu(window, file);
        press(window, Qt::Key_D, Qt::AltModifier);
        QTest::qWait(200);
        QVERIFY(!window.session().isLinkOpen());
        press(window, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(window.session().isLinkOpen());
        press(window, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!window.session().isLinkOpen());
        QVERIFY(m_messages.isEmpty());
    }

    // F10 opens the first menu, from wherever the focus is.
    void f10OpensTheFirstMenu()
    {
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *mimFile = window.findChild<QMenu *>("mimFile");
        QVERIFY(mimFile);
        press(window, Qt::Key_F10);
        QTRY_VERIFY(mimFile->isVisible());
        closeMenu(window, mimFile);
    }

    // Tab and Shift+Tab go through every control of the window and back to
    // where they started, each the reverse of the other, and the control
    // with the focus looks different from the same control without it.
    void tabReachesEveryControlVisibly()
    {
        writeConfig(R"(<tarvel_terminal><presets>
            <group caption="first group"><preset caption="one" data="41"/>
            <preset caption="two" data="42"/></group>
            </presets></tarvel_terminal>)");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *sendLine = child(window, "Edit1");

        const QList<QWidget *> forward = tabChain(window, sendLine, true);
        const QList<QWidget *> backward = tabChain(window, sendLine, false);
        QStringList names;
        for (QWidget *control : forward)
            names << describe(control);
        QVERIFY2(!forward.isEmpty(), "Tab never came back to the send line");
        for (const char *control : {"Edit1", "cbCR", "bSend", "bClear", "bMoveUp", "vle", "mePaket",
                                    "cbLEN", "cbSUM", "bPktSave", "bPktSend", "vstTerminal",
                                    "eRxBuffer", "qt_tabwidget_tabbar", "button one", "button two"})
            QVERIFY2(names.contains(QString::fromLatin1(control)),
                     qPrintable(QString::fromLatin1(control) + " not in " + names.join(", ")));
        QCOMPARE(names.count(QStringLiteral("vle")), 1);
        QList<QWidget *> reversed(forward.crbegin(), forward.crend());
        reversed.prepend(reversed.takeLast());
        QCOMPARE(backward, reversed);

        // Each control looks different with the focus: compared with the
        // focus on a control far from it.
        for (QWidget *control : forward) {
            QWidget *elsewhere = nullptr;
            for (QWidget *other : forward) {
                const QRect mine(control->mapTo(&window, QPoint()), control->size());
                const QRect its(other->mapTo(&window, QPoint()), other->size());
                if (!mine.adjusted(-4, -4, 4, 4).intersects(its.adjusted(-4, -4, 4, 4))) {
                    elsewhere = other;
                    break;
                }
            }
            QVERIFY(elsewhere);
            control->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), control);
            const QImage focused = around(window, control);
            elsewhere->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
            QVERIFY2(around(window, control) != focused,
                     qPrintable(describe(control) + " shows no focus"));
        }
    }

    // A cell being edited lets Tab and Shift+Tab out of the grid too, with
    // the text kept.
    void tabLeavesTheGridFromACellBeingEdited()
    {
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *grid = child<QTableWidget>(window, "vle");
        QWidget *sendLine = child(window, "Edit1");
        const QList<QWidget *> chain = tabChain(window, sendLine, true);
        const qsizetype at = chain.indexOf(grid);
        QVERIFY(at > 0 && at + 1 < chain.size());

        for (const bool forward : {true, false}) {
            grid->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(grid->hasFocus());
            press(window, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor && grid->isAncestorOf(editor));
            editor->setText(forward ? "{5}" : "{6}");
            press(window, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
            QTRY_COMPARE(QApplication::focusWidget(), chain.at(forward ? at + 1 : at - 1));
            QCOMPARE(grid->currentItem()->text(), QString(forward ? "{5}" : "{6}"));
        }
    }
};

QTEST_MAIN(TestMainKeyboard)
#include "tst_mainkeyboard.moc"
