#include "firststart.h"
#include "mainwindowfolder.h"
#include "ui/common/messagebox.h"
#include "ui/main/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

namespace {

pugi::xml_node savedRoot(pugi::xml_document &document)
{
    if (!document.load_file("config.xml"))
        return {};
    return document.document_element();
}

// The outer bounds config.xml holds.
QRect savedBounds()
{
    pugi::xml_document document;
    const pugi::xml_node root = savedRoot(document);
    return QRect(root.attribute("left").as_int(), root.attribute("top").as_int(),
                 root.attribute("width").as_int(), root.attribute("height").as_int());
}

int savedPacketFrameWidth()
{
    pugi::xml_document document;
    return savedRoot(document).attribute("packetFrameWidth").as_int(-1);
}

// Drags the splitter between the packet editor and the log by the mouse
// until the editor is `width` pixels wide: the editor ends where the
// handle's left edge is dragged to.
void dragPacketEditorTo(TfMainTarvelTerm &window, int width)
{
    QSplitterHandle *handle = child<QSplitter>(window, "Splitter1")->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    const QPoint to = grip + QPoint(width - handle->x(), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

} // namespace

// Where the main window opens and what it saves of its placement, started
// over and over in one working folder as a user starts it. Under a window
// manager the frame is known only after the window appears.
class TestMainPlacement : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }

    void cleanup() { QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n'))); }

    void init()
    {
        m_messages.clear();
        enterEmptyFolder(m_dir);
    }

    // A first start centres the whole window, frame included, at design
    // size, inside the part of the screen windows may take (shrunk where
    // the screen is smaller).
    void firstStartCentresTheWholeWindow()
    {
        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect expected = firstStartBounds(window.screen());
        QTRY_COMPARE(window.frameGeometry(), expected);
        QVERIFY(window.screen()->availableGeometry().contains(window.frameGeometry()));
        // The menu bar and the status bar lie on the screen.
        for (const char *name : {"StatusBar"}) {
            QWidget *area = child(window, name);
            const QRect onScreen(area->mapToGlobal(QPoint()), area->size());
            QVERIFY2(window.screen()->availableGeometry().contains(onScreen), name);
        }
        const QRect menu(window.menuBar()->mapToGlobal(QPoint()), window.menuBar()->size());
        QVERIFY(window.screen()->availableGeometry().contains(menu));
    }

    // Closed and started again, the window comes back with the outer bounds
    // it was closed with, start after start.
    void boundsComeBackStartAfterStart_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("first start") << QByteArray();
        QTest::newRow("saved bounds")
            << QByteArray(R"(<tarvel_terminal top="142" left="156" width="968" height="726"/>)");
    }

    void boundsComeBackStartAfterStart()
    {
        QFETCH(QByteArray, config);
        if (!config.isEmpty())
            writeConfig(config);
        QList<QRect> saved;
        for (int start = 1; start <= 6; ++start) {
            TfMainTarvelTerm window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QRect expected = !saved.isEmpty()   ? saved.last()
                                   : config.isEmpty() ? firstStartBounds(window.screen())
                                                      : QRect(156, 142, 968, 726);
            QTRY_COMPARE(window.frameGeometry(), expected);
            window.close();
            saved << savedBounds();
            QCOMPARE(saved.last(), expected);
        }
    }

    // The packet editor keeps the width the user gave it while it or the
    // communication area is hidden, and that width is what is saved.
    void packetEditorWidthSurvivesHiddenAreas_data()
    {
        QTest::addColumn<QByteArray>("hidden");
        QTest::newRow("Paket T97 hidden") << QByteArray("mimViewPaketT97");
        QTest::newRow("Komunikace hidden") << QByteArray("mimViewCommunicationLog");
    }

    void packetEditorWidthSurvivesHiddenAreas()
    {
        QFETCH(QByteArray, hidden);
        {
            TfMainTarvelTerm window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QWidget *editor = child(window, "pLeft");
            QTRY_COMPARE(editor->width(), 183);
            dragPacketEditorTo(window, 300);
            QTRY_COMPARE(editor->width(), 300);
            child<QAction>(window, hidden.constData())->trigger();
            if (!editor->isHidden()) {
                // Beside the hidden log the editor does not stretch.
                QApplication::processEvents();
                QCOMPARE(editor->width(), 300);
            }
            window.close();
        }
        QCOMPARE(savedPacketFrameWidth(), 300);

        TfMainTarvelTerm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *editor = child(window, "pLeft");
        QWidget *log = child(window, "pCenter");
        if (!editor->isHidden())
            QTRY_COMPARE(editor->width(), 300);
        child<QAction>(window, hidden.constData())->trigger();
        QVERIFY(!editor->isHidden());
        QVERIFY(!log->isHidden());
        QTRY_COMPARE(editor->width(), 300);
        QTRY_VERIFY(log->width() > 300);
    }
};

QTEST_MAIN(TestMainPlacement)
#include "tst_mainplacement.moc"
