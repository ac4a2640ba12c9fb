/*
 * Drives the real main window through its menus and shortcuts and checks the tool windows they
 * open. It covers the single ASCII table that follows the log under the mouse, the about windows
 * and scanners that open anew on each call, window lifetime tied to the main window, the centring
 * shortcut, and translated texts. A fresh main window is built in init() and destroyed in
 * cleanup(). Messages meant for message boxes are collected in m_messages instead of being shown.
 * Tool windows without a parent are found among the application's top-level widgets, not as
 * children of the main window.
 */
#include "capture/tarvelparser.h"
#include "session/sessionlinks.h"
#include "ui/common/messagebox.h"
#include "ui/lang/language.h"
#include "ui/main/mainwindow.h"
#include "ui/main/terminallogview.h"
#include "ui/tools/about.h"
#include "ui/tools/asciitable.h"
#include "ui/tools/formposutils.h"
#include "ui/tools/scaner.h"
#include "ui/tools/toolwindows.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Searches the top-level widgets by object name and type. Windows without a parent cannot be
// reached with findChild on the main window. The result can hold several matches or none.
template <typename T>
QList<T *> windowsNamed(const char *name)
{
    QList<T *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1StringView(name))
            if (auto *window = qobject_cast<T *>(widget))
                found << window;
    }
    return found;
}

// True when the frame already equals what CenterOnMonitor returns for it on the primary screen's
// full geometry. Both position and size must therefore match.
bool isCentredOnPrimary(const QWidget &window)
{
    return window.frameGeometry() ==
           CenterOnMonitor(window.frameGeometry(), QGuiApplication::primaryScreen()->geometry());
}

} // namespace

// Each test starts the real main window, with the tool windows attached, in
// an empty working folder.
class TestToolWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by the message presenter set in initTestCase. It is cleared before each test, so a
    // test sees only its own messages.
    QStringList m_messages;
    // Owned here so that reset() destroys the main window, and with it the tool windows that
    // belong to it, between tests.
    std::unique_ptr<TfMainTarvelTerm> m_window;

    // Looks up a child of the main window by object name. The result is null when nothing matches,
    // and trigger() dereferences it without a check.
    template <typename T = QAction>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    void trigger(const char *name) const { child(name)->trigger(); }

    // Returns null unless exactly one ASCII table exists. A second copy therefore fails the checks
    // that call this helper.
    [[nodiscard]] TfAsciiTable *asciiTable() const
    {
        const QList<TfAsciiTable *> tables = windowsNamed<TfAsciiTable>("fAsciiTable");
        return tables.size() == 1 ? tables.front() : nullptr;
    }

    // Points at a byte of a log row, as the mouse does.
    void pointAtLogByte(quint64 row, int index) const
    {
        // The x position is two pixels inside the byte's hex column. The y position adds 16 pixels
        // for each wrapped line below the row's top, plus 6. For example, with 16 bytes per line,
        // index 17 lands at hexX(1) + 2 and top + 22.
        TTerminalLogView &log = *m_window->logView();
        const LogLayout &layout = log.logLayout();
        const QPoint pos(layout.hexX(index % layout.bytesPerLine()) + 2,
                         log.rowRect(row).top() + 16 * (index / layout.bytesPerLine()) + 6);
        // Sends a plain move with no buttons straight to the viewport. This avoids moving the real
        // cursor and reaches the same handler that hovering does.
        QMouseEvent event(QEvent::MouseMove, QPointF(pos),
                          QPointF(log.viewport()->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(log.viewport(), &event);
    }

private slots:
    // Runs once for the whole class. The URL opener reports success without opening anything. A
    // failure to change directory stops the run before any window is built.
    void initTestCase()
    {
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
        SetUrlOpener([](const QUrl &) { return true; });
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void init()
    {
        // Builds a new main window for each test and waits until it is on screen, so menus and
        // shortcuts can act at once.
        m_messages.clear();
        m_window = std::make_unique<TfMainTarvelTerm>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void menus()
    {
        // The utility menu must sit directly before the view menu on the bar and hold exactly two
        // actions, in this order.
        const QList<QAction *> bar = m_window->menuBar()->actions();
        const auto *mimUtility = child<QMenu>("mimUtility");
        QVERIFY(mimUtility);
        QCOMPARE(mimUtility->title(), QStringLiteral("Nástroje"));
        QCOMPARE(bar.indexOf(mimUtility->menuAction()) + 1,
                 bar.indexOf(child<QMenu>("mimView")->menuAction()));
        QCOMPARE(mimUtility->actions(), QList<QAction *>({child("mimUtilityAsciiTable"),
                                                          child("mimUtilityTarvelScaner")}));
        QCOMPARE(child("mimUtilityAsciiTable")->text(), QStringLiteral("ASCII tabulka"));
        QCOMPARE(child("mimUtilityAsciiTable")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
        // The scanner action exists in the menu but is hidden.
        QVERIFY(!child("mimUtilityTarvelScaner")->isVisible());

        const QList<QAction *> right = child<QMenuBar>("mbRight")->actions();
        QCOMPARE(right,
                 QList<QAction *>({child("mimAbout"), child<QMenu>("mimLng")->menuAction()}));
        QCOMPARE(child("mimAbout")->text(), QStringLiteral("O Aplikaci"));

        // The centring action must be the last entry of the view menu and share its key with
        // TCorrectionMenuItem.
        QAction *centre = child<QMenu>("mimView")->actions().last();
        QCOMPARE(centre, child("mimViewCenterForms"));
        QCOMPARE(centre->text(), QStringLiteral("Centrovat formuláře na hlavní monitor"));
        QCOMPARE(centre->shortcut(), QKeySequence(TCorrectionMenuItem::ShortcutKey));
    }

    void asciiTableIsCreatedOnce()
    {
        // The Alt+A shortcut only reaches the menu while the main window is active.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::AltModifier);
        QPointer<TfAsciiTable> table = asciiTable();
        QVERIFY(table);
        QVERIFY(QTest::qWaitForWindowExposed(table));
        // A window of its own, not one that goes with the main window.
        QVERIFY(!table->parentWidget());
        // Without WA_QuitOnClose, closing the main window can end the application even while the
        // table is still open.
        QVERIFY(!table->testAttribute(Qt::WA_QuitOnClose));

        // Invoked again while open: brought forward, not opened twice.
        trigger("mimUtilityAsciiTable");
        QCOMPARE(asciiTable(), table.data());

        QVERIFY(table->close());
        // Deletions that are still pending run here. A QPointer that stays set afterwards shows
        // that closing only hides the table, and the same object is shown again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(table);
        QVERIFY(table->isHidden());
        trigger("mimUtilityAsciiTable");
        QCOMPARE(asciiTable(), table.data());
        QVERIFY(table->isVisible());
    }

    void asciiTableFollowsTheLog()
    {
        TTerminalLogView &log = *m_window->logView();
        // Feeds one datagram and flushes it with a begin/end update pair, so the log has exactly
        // one row to hover over.
        ReceiveDatagram(m_window->session(), "AB\r");
        log.beginUpdate();
        log.endUpdate();
        QCOMPARE(log.rowCount(), 1u);
        // Without the table the log goes on as before.
        pointAtLogByte(0, 0);
        QCOMPARE(log.mouseCursorItem().ByteValue, quint8('A'));

        // Opens the table through the window's action rather than the menu entry.
        trigger("aAsciiTable");
        TfAsciiTable *table = asciiTable();
        QVERIFY(table);
        // Hovering over 'B', then '\r', then 'A' must make rows 66, 13 and 65 current in turn,
        // with a single selected row each time.
        for (int index : {1, 2, 0}) {
            pointAtLogByte(0, index);
            const int byte = QByteArrayView("AB\r")[index];
            QCOMPARE(table->list()->currentIndex().row(), byte);
            QCOMPARE(table->list()->selectionModel()->selectedRows().size(), 1);
        }
    }

    void aboutFromTheMenuAndThePicture()
    {
        // The title is set first because every about window copies the main window's title.
        m_window->setWindowTitle(QStringLiteral("Tarvel terminal - COM3"));
        trigger("mimAbout");
        // Clicking the picture opens a second about window alongside the one opened from the menu,
        // unlike the single ASCII table.
        QTest::mouseClick(child<QLabel>("Image1"), Qt::LeftButton);
        const QList<TfAbout *> abouts = windowsNamed<TfAbout>("fAbout");
        QCOMPARE(abouts.size(), 2);
        for (TfAbout *about : abouts) {
            QVERIFY(about->isVisible());
            QCOMPARE(about->windowTitle(), m_window->windowTitle());
        }
    }

    void scannerOpensAnotherWindowEachTime()
    {
        trigger("mimUtilityTarvelScaner");
        trigger("mimUtilityTarvelScaner");
        // Scanners are children of the main window, so findChildren reaches them, and each one is
        // still a window of its own.
        const QList<TfScaner *> scaners = m_window->findChildren<TfScaner *>();
        QCOMPARE(scaners.size(), 2);
        for (TfScaner *scaner : scaners) {
            QVERIFY(scaner->isWindow());
            QVERIFY(scaner->isVisible());
        }
    }

    void windowsGoWithTheMainWindow()
    {
        trigger("aAsciiTable");
        trigger("aAbout");
        QPointer<TfAsciiTable> table = asciiTable();
        QPointer<TfAbout> about = windowsNamed<TfAbout>("fAbout").value(0);
        QVERIFY(table && about);
        // Destroying the main window must also destroy the parentless table and about window. The
        // QPointers turning null shows this.
        m_window.reset();
        QVERIFY(table.isNull());
        QVERIFY(about.isNull());
    }

    // The centring key works from any window, also while a modal dialog
    // keeps the main window's menu from taking keys.
    void centringFromAnyWindow()
    {
        QWidget stray;
        // Places a plain window far from the primary screen, so only the shortcut can bring it
        // back.
        stray.setGeometry(4000, -3000, 200, 150);
        stray.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stray));

        trigger("aAsciiTable");
        TfAsciiTable *table = asciiTable();
        table->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(table));
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        // The move may finish after the key event, so the check retries until it holds or times
        // out.
        QTRY_VERIFY(isCentredOnPrimary(stray));
        QTRY_VERIFY(isCentredOnPrimary(*table));

        stray.move(-4000, 3000);
        // The modal dialog belongs to the main window and takes the key while it is active. The
        // shortcut must still centre both the stray window and the dialog.
        QDialog dialog(m_window.get());
        dialog.setModal(true);
        dialog.setGeometry(3000, 3000, 120, 80);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(isCentredOnPrimary(stray));
        QTRY_VERIFY(isCentredOnPrimary(dialog));
    }

    // Runs last: the language stays loaded for the rest of the run.
    void translatedWindows()
    {
        // Loading a valid file must not report any message.
        Language().LoadLanguageFile(QStringLiteral(TARVEL_TEST_DATA "/data/tools.lng.xml"));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(child("mimUtilityAsciiTable")->text(), QStringLiteral("ASCII table"));
        QCOMPARE(child("mimAbout")->text(), QStringLiteral("About"));
        QVERIFY(child("mimAbout")->isVisible());

        trigger("aAsciiTable");
        TfAsciiTable *table = asciiTable();
        QCOMPARE(table->windowTitle(), QStringLiteral("ASCII table"));
        const QAbstractItemModel *model = table->list()->model();
        // Only the abbreviation and description headers are translated here. The first four
        // captions are left unchecked.
        QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Abbr."));
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Description"));

        // The file's caption replaces the main window's; its error is
        // reported and the window opens all the same.
        trigger("aAbout");
        const QList<TfAbout *> abouts = windowsNamed<TfAbout>("fAbout");
        QCOMPARE(abouts.size(), 1);
        QVERIFY(abouts.front()->isVisible());
        QCOMPARE(abouts.front()->windowTitle(), QStringLiteral("About Tarvel Terminal"));
        // The history panel still begins with the untranslated prefix, so the file does not
        // translate that text.
        QCOMPARE(abouts.front()->linkPanel(TfAbout::History)->text().left(7),
                 QStringLiteral("Verze: "));
        QCOMPARE(m_messages.size(), 1);
        // Exactly one message is expected, and it names the setting the file got wrong.
        QVERIFY(m_messages.front().contains(QStringLiteral("Colour")));
    }
};

QTEST_MAIN(TestToolWindows)
#include "tst_toolwindows.moc"
