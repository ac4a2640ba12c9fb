/*
 * Starts the main window against config.xml files written beforehand and checks what the window
 * shows and what it saves on close. The cases cover first start, restored placement and visible
 * areas, the middle-area height rule, View menu checks and the log's time column. They also cover
 * unreadable files, bad values, the Clear button and a failed save. Messages go to m_messages
 * through the presenter set once in initTestCase, and init clears them before each test, so counts
 * and texts refer to that test alone.
 */
#include "firststart.h"
#include "mainwindowfolder.h"
#include "session/sessionlinks.h"
#include "ui/common/messagebox.h"
#include "ui/main/mainwindow.h"
#include "ui/main/statusbar.h"
#include "ui/main/terminallogview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

using namespace Qt::StringLiterals;

namespace {

// Attribute names of the root element in file order, so comparing against a list checks order as
// well as presence; a file without a root yields an empty list.
QStringList rootAttributeNames(const pugi::xml_document &document)
{
    QStringList names;
    for (const pugi::xml_attribute &a : document.document_element().attributes())
        names << QString::fromUtf8(a.name());
    return names;
}

} // namespace

// Each test starts the real main window in an empty working folder, where
// it reads and writes config.xml.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every text the window would show to the user lands here instead, so nothing waits on a
    // dialog and a test can assert how many messages came and what they said.
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        // Installed once for the run; the lambda keeps `this`, which lives as long as the test
        // object.
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }

    void init()
    {
        // Cleared per test, so checks such as size() == 1 count only this test's messages.
        m_messages.clear();
        enterEmptyFolder(m_dir);
    }

    // Without config.xml nothing is written while the window runs; the file appears only when the
    // window closes.
    void firstStartWithoutConfig()
    {
        QRect bounds;
        {
            TfMainTarvelTerm window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.windowTitle(), QString("Tarvel terminal"));
            // The whole window, its frame included, centred at design size.
            QTRY_COMPARE(window.frameGeometry(), firstStartBounds(window.screen()));
            for (const char *area : {"pTop", "pLeft", "pCenter", "StatusBar", "pMiddle"})
                QVERIFY2(child(window, area)->isVisible(), area);
            QCOMPARE(window.statusPanels()->panelText(0), QString("ver.1.0.0.0"));
            // Still absent here, while the window is open.
            QVERIFY(!QFile::exists("config.xml"));
            bounds = window.frameGeometry();
            window.close();
        }
        pugi::xml_document saved;
        QVERIFY(saved.load_file("config.xml"));
        // Compared as an ordered list, so saving must write exactly these attributes in this
        // order, no more.
        QCOMPARE(rootAttributeNames(saved),
                 QStringList({"top", "left", "width", "height", "compact", "viewPacket",
                              "viewPresets", "viewCommonicationLog", "viewStatusBar",
                              "packetFrameWidth", "rxBufferHeight", "presetPageIndex"}));
        const pugi::xml_node root = saved.document_element();
        QCOMPARE(std::string(root.name()), std::string("tarvel_terminal"));
        QCOMPARE(std::string(root.attribute("viewPacket").value()), std::string("True"));
        QCOMPARE(std::string(root.attribute("compact").value()), std::string("True"));
        QCOMPARE(QRect(root.attribute("left").as_int(), root.attribute("top").as_int(),
                       root.attribute("width").as_int(), root.attribute("height").as_int()),
                 bounds);
        // The attribute must exist even though its value, checked next, is empty.
        QVERIFY(root.child("language").attribute("lngFileName"));
        QCOMPARE(std::string(root.child("language").attribute("lngFileName").value()),
                 std::string());
    }

    // Boolean values in several spellings ("true", "False", "1", "0") are all read:
    // viewPresets="False" hides pTop and viewStatusBar="0" hides the status bar.
    void restoresViewAndPlacement()
    {
        writeConfig(R"(<tarvel_terminal top="20" left="30" width="900" height="650"
            viewPacket="true" viewPresets="False" viewCommonicationLog="1" viewStatusBar="0"
            packetFrameWidth="250" rxBufferHeight="150" presetPageIndex="0"/>)");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(m_messages.isEmpty());
        // QRect takes x then y, so left 30 and top 20 become QRect(30, 20, 900, 650).
        QTRY_COMPARE(window.frameGeometry(), QRect(30, 20, 900, 650));
        QVERIFY(child(window, "pTop")->isHidden());
        QVERIFY(child(window, "StatusBar")->isHidden());
        QVERIFY(!child(window, "pLeft")->isHidden());
        QTRY_COMPARE(child(window, "pLeft")->width(), 250);
        QTRY_COMPARE(child(window, "pBottom")->height(), 150);
        // A language element missing from the file is created at start.
        QVERIFY(window.config().root().child("language"));
    }

    // Only width and height saved: the top-left comes from the first-start placement and the size
    // from the file.
    void sizeWithoutPositionStaysCentred()
    {
        writeConfig(R"(<tarvel_terminal width="800" height="500"/>)");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Centred for the design size, then the saved size applies.
        QTRY_COMPARE(window.frameGeometry(),
                     QRect(firstStartBounds(window.screen()).topLeft(), QSize(800, 500)));
    }

    // Hiding both middle areas collapses the window by the middle area's
    // height before the saved height applies.
    void middlePanelRule()
    {
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both heights are taken before any area is hidden, to measure the change against them.
        const int fullHeight = window.height();
        QWidget *middle = child(window, "pMiddle");
        const int middleHeight = middle->height();

        child<QAction>(window, "mimViewPaketT97")->trigger();
        // One middle area hidden leaves pMiddle shown and the window height unchanged.
        QCOMPARE(window.height(), fullHeight);
        QVERIFY(!middle->isHidden());

        child<QAction>(window, "mimViewCommunicationLog")->trigger();
        QVERIFY(middle->isHidden());
        // Both hidden: pMiddle hides and the window loses exactly its height, e.g. 701 full and
        // 300 middle would leave 401.
        QCOMPARE(window.height(), fullHeight - middleHeight);

        child<QAction>(window, "mimViewPaketT97")->trigger();
        QVERIFY(!middle->isHidden());
        // Showing either area again brings back the full height.
        QCOMPARE(window.height(), fullHeight);
    }

    void savedHiddenMiddleAreaShrinksBeforeTheSavedHeight()
    {
        writeConfig(R"(<tarvel_terminal viewPacket="False" viewCommonicationLog="False"/>)");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(child(window, "pMiddle")->isHidden());
        // With both areas hidden in the file, the window already starts shorter than the bound
        // written here.
        QVERIFY(window.height() < 701 - 300);
    }

    void viewMenuChecksFollowTheAreas()
    {
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        child(window, "pTop")->hide();
        // Emitting aboutToShow runs the menu's refresh of its checks without opening it; the
        // checks follow the areas' real visibility, so the hidden pTop leaves Presets unchecked.
        emit child<QMenu>(window, "mimView")->aboutToShow();
        QVERIFY(!child<QAction>(window, "mimViewPresets")->isChecked());
        QVERIFY(child<QAction>(window, "mimViewStatusBar")->isChecked());
    }

    // The time column is switched from Zobrazení and remembered in an
    // element of its own, leaving the root's attributes as they were.
    void timestampsAreRemembered()
    {
        int gutterWithout = 0;
        {
            TfMainTarvelTerm window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto *log = child<TTerminalLogView>(window, "vstTerminal");
            QVERIFY(!log->timestampsShown());
            // Kept to compare with the second start's width after the column is switched off.
            gutterWithout = log->logLayout().gutterWidth();
            child<QAction>(window, "mimViewTimestamps")->trigger();
            QVERIFY(log->timestampsShown());
            QVERIFY(log->logLayout().gutterWidth() > gutterWithout + 50);
            window.close();
        }
        pugi::xml_document saved;
        QVERIFY(saved.load_file("config.xml"));
        QCOMPARE(
            std::string(saved.document_element().child("logview").attribute("timestamps").value()),
            std::string("True"));
        // The setting lives in a logview child element, never as a root attribute.
        QVERIFY(!rootAttributeNames(saved).contains("timestamps"));

        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *log = child<TTerminalLogView>(window, "vstTerminal");
        QVERIFY(log->timestampsShown());
        emit child<QMenu>(window, "mimView")->aboutToShow();
        QVERIFY(child<QAction>(window, "mimViewTimestamps")->isChecked());
        // Switching it off again on the restarted window returns the gutter to the width measured
        // without timestamps.
        child<QAction>(window, "mimViewTimestamps")->trigger();
        QCOMPARE(log->logLayout().gutterWidth(), gutterWithout);
    }

    // An unreadable file is reported, kept under a new name and never overwritten.
    void unreadableConfigIsKept()
    {
        // The connection element is never closed, so the file does not parse.
        const QByteArray broken = R"(<tarvel_terminal><connection status="ok"></tarvel_terminal>)";
        writeConfig(broken);
        {
            TfMainTarvelTerm window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // One message only, naming the kept copy; the status panel stays empty instead of
            // showing the version text.
            QCOMPARE(m_messages.size(), 1);
            QVERIFY(m_messages.first().contains("config.xml.unreadable-"));
            QCOMPARE(window.statusPanels()->panelText(0), QString());
            window.close();
        }
        const QStringList kept = QDir().entryList({"config.xml.unreadable-*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile keptFile(kept.first());
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        // The kept copy holds the original bytes unchanged.
        QCOMPARE(keptFile.readAll(), broken);
    }

    void badValueStopsTheRestoreThere()
    {
        writeConfig(
            R"(<tarvel_terminal viewPresets="False" top="10" left="10" width="wide" height="400"/>)");
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(m_messages, QStringList{u"'wide' is not a valid integer value (%1: attribute "
                                         u"\"width\" of <tarvel_terminal>)"_s.arg(
                                             QDir::current().absoluteFilePath("config.xml"))});
        // Attributes before the bad width take effect: the presets area is hidden and the position
        // applied, while the height after it is not.
        QVERIFY(child(window, "pTop")->isHidden());
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(10, 10));
        QVERIFY(window.height() != 400);
    }

    void clearEmptiesLogAndSplitter()
    {
        TfMainTarvelTerm window;
        window.show();
        // One sent line and a pending receive make the log hold a single row before Clear.
        window.session().SendData("HELLO\r", false);
        Receive(window.session(), "pending");
        QCOMPARE(window.logView()->rowCount(), 1u);
        child<QPushButton>(window, "bClear")->click();
        // Clear empties the log's rows, the capture's datagrams and the pending receive data
        // together.
        QCOMPARE(window.logView()->rowCount(), 0u);
        QVERIFY(window.capture().datagrams().isEmpty());
        QVERIFY(window.session().pending(Direction::Rx).isEmpty());
    }

    void saveFailureStillCloses()
    {
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A folder of that name makes writing the file fail.
        QDir().mkdir("config.xml"); // a folder where the file should go
        // close() still returns true; the failure is reported once, naming config.xml.
        QVERIFY(window.close());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains("config.xml"));
        QDir().rmdir("config.xml");
    }
};

// Builds the application and runs the private slots in order, initTestCase once and init before
// each test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
