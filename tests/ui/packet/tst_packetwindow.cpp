/*
 * Qt Test cases for the window that shows one datagram in hex and as characters. Each case opens
 * windows through OpenPacketWindow or FindPacketWindow and reads back the named child editors, the
 * caption and the object name "pf_" plus the line number. initTestCase runs before any case. It
 * moves the working directory into a temporary directory and silences message boxes. Windows are
 * found again by name, so reuse and replacement are checked by counting the visible top-level
 * widgets that carry that name.
 */
#include "session/sessionlinks.h"
#include "ui/common/messagebox.h"
#include "ui/lang/language.h"
#include "ui/main/mainwindow.h"
#include "ui/main/terminallogview.h"
#include "ui/packet/framepacket.h"
#include "ui/packet/packetwindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// The hex view is a rich-text editor and the character view a plain-text one, so the two helpers
// look up different widget types by object name.
QString hexText(QWidget *window)
{
    return window->findChild<QTextEdit *>("rePacket")->toPlainText();
}

QString characterText(QWidget *window)
{
    return window->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
}

int windowsNamed(const QString &name)
{
    int count = 0;
    // Only visible windows count. A closed window that still waits for deferred deletion is not
    // counted next to its replacement.
    for (QWidget *window : QApplication::topLevelWidgets())
        count += window->objectName() == name && window->isVisible();
    return count;
}

// The view refers to the bytes: they must outlive the call it is passed to.
Datagram datagram(const QByteArray &bytes)
{
    // Every helper datagram is received and carries no time; cases that need a timestamp set it on
    // the returned value.
    return Datagram{Direction::Rx, bytes, true};
}

} // namespace

class TestPacketWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The language file written by the last case is relative, so it lands here and is removed
        // with m_dir.
        QDir::setCurrent(m_dir.path());
        // An empty presenter swallows every message, so no modal box blocks the run.
        SetMessagePresenter([](QWidget *, const QString &) {});
    }

    void showsTheRowInHexAndCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("characters");
        // Each byte becomes two upper-case hex digits and a space, and a byte without a printable
        // character shows as '?', so "Hi\r" gives "48 69 0D " and "Hi?".
        QTest::newRow("text and CR") << QByteArray("Hi\r") << "48 69 0D "
                                     << "Hi?";
        QTest::newRow("CR LF") << QByteArray("\r\n") << "0D 0A "
                               << "??";
        // 0x20 and 0x7E print as themselves while 0x00, 0x1F and 0x7F become '?', which pins both
        // ends of the printable range.
        QTest::newRow("controls, blank and DEL")
            << QByteArray("\x00\x1F\x20\x7E\x7F", 5) << "00 1F 20 7E 7F "
            << "?? ~?";
        // Bytes above 0x7F are decoded through a single-byte code page rather than replaced by
        // '?'.
        QTest::newRow("code page")
            << QByteArray("\x8A\xE8\xFF") << "8A E8 FF " << QString::fromUtf8("Šč˙");
        QTest::newRow("empty") << QByteArray() << ""
                               << "";
    }
    void showsTheRowInHexAndCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, hex);
        QFETCH(QString, characters);
        QWidget owner;
        QWidget *window = OpenPacketWindow(&owner, 12, datagram(bytes));
        // The default caption puts the line number into "Line %d.".
        QCOMPARE(window->objectName(), QString("pf_12"));
        QCOMPARE(window->windowTitle(), QString("Line 12."));
        QVERIFY(window->isVisible());
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(hexText(window), hex);
        QCOMPARE(characterText(window), characters);
    }

    // A hex text of odd length ends with a byte of one digit.
    void oddHexText()
    {
        // A frame can be built straight from hex text, with no datagram or owner.
        TfrPacket frame(QStringLiteral("4869A"));
        QCOMPARE(frame.hexBox()->toPlainText(), QString("48 69 A "));
        QCOMPARE(frame.characterBox()->toPlainText(), QString("Hi?"));
    }

    // The datagram's local date and time stand above the packet; a
    // datagram without a time shows none.
    void showsTheTime()
    {
        QWidget owner;
        const QByteArray bytes("timed");
        Datagram timed = datagram(bytes);
        // The time is stored as milliseconds since the epoch; the label shows it in local time
        // down to milliseconds.
        timed.time = QDateTime(QDate(2026, 12, 12), QTime(21, 14, 3, 517)).toMSecsSinceEpoch();
        QWidget *window = OpenPacketWindow(&owner, 40, timed);
        auto *label = window->findChild<QLabel *>(QStringLiteral("lbTime"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("2026-12-12 21:14:03.517"));
        // A different line number opens a separate window, and without a time no lbTime label is
        // created at all.
        QVERIFY(!OpenPacketWindow(&owner, 41, datagram(bytes))
                     ->findChild<QLabel *>(QStringLiteral("lbTime")));
    }

    void reusedByNameUntilClosed()
    {
        QWidget owner;
        // QPointer becomes null once the window is deleted, which lets the case see when the
        // destruction happens.
        QPointer<QWidget> first = OpenPacketWindow(&owner, 3, datagram("first"));
        // Opening the same line again hands back the existing window and keeps the bytes it was
        // opened with.
        QCOMPARE(OpenPacketWindow(&owner, 3, datagram("second")), first.data());
        QCOMPARE(windowsNamed("pf_3"), 1);
        QCOMPARE(characterText(first), QString("first"));

        QWidget *other = OpenPacketWindow(&owner, 30, datagram("other"));
        QVERIFY(other != first);
        QCOMPARE(other->windowTitle(), QString("Line 30."));

        // Closing destroys it; the next opening makes a new one.
        first->close();
        // The closed window still exists until deferred deletion runs, yet opening the line makes
        // a new window.
        QWidget *again = OpenPacketWindow(&owner, 3, datagram("second"));
        QVERIFY(again != first);
        QCOMPARE(characterText(again), QString("second"));
        // Processes the pending deleteLater, so the old window is gone and only the new one is
        // named "pf_3".
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(windowsNamed("pf_3"), 1);
    }

    // The log asks for the window of a row by double click or its pop-up item.
    void openedFromTheLog()
    {
        TfMainTarvelTerm window;
        ReceiveDatagram(window.session(), "AB\r");
        ReceiveDatagram(window.session(), "CD\r");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TTerminalLogView *log = window.logView();
        // The log fills asynchronously, so the row count is polled.
        QTRY_COMPARE(log->rowCount(), quint64(2));

        // Double-clicking row 1 opens the window for index 1, parented to the main window.
        QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, log->rowRect(1).center());
        QTRY_VERIFY(FindPacketWindow(1));
        QWidget *second = FindPacketWindow(1);
        QCOMPARE(hexText(second), QString("43 44 0D "));
        QCOMPARE(second->parentWidget(), &window);

        // The pop-up item acts on the focused row, so the focus is set before its first action is
        // triggered.
        log->setFocusedRow(0);
        log->popupMenu()->actions().first()->trigger();
        QVERIFY(FindPacketWindow(0));
        QCOMPARE(characterText(FindPacketWindow(0)), QString("AB?"));

        // After the log is refilled the open window still answers for its
        // index, with the bytes it was opened with.
        window.bClearClick();
        ReceiveDatagram(window.session(), "XY\r");
        QTRY_COMPARE(log->rowCount(), quint64(1));
        log->setFocusedRow(0);
        log->popupMenu()->actions().first()->trigger();
        // The window for index 0 is reused rather than refilled with "XY\r".
        QCOMPARE(windowsNamed("pf_0"), 1);
        QCOMPARE(characterText(FindPacketWindow(0)), QString("AB?"));
    }

    // Runs last: the translator keeps the loaded language.
    void captionFromTheLanguage()
    {
        QFile file("cz.lng.xml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<tarvelterminal "
                   "xmlns=\"http://tarvel.example.com/xml/2008/language\">\n"
                   "  <language name=\"Cesky\"><forms/></language>\n"
                   "  <const><PacketLine text=\"Řádek %d.\"/></const>\n"
                   "</tarvelterminal>\n");
        file.close();
        // The loaded PacketLine constant replaces the default caption, and its %d takes the line
        // number.
        Language().LoadLanguageFile("cz.lng.xml");
        QWidget owner;
        QCOMPARE(OpenPacketWindow(&owner, 7, datagram("x"))->windowTitle(),
                 QString::fromUtf8("Řádek 7."));
    }
};

QTEST_MAIN(TestPacketWindow)
#include "tst_packetwindow.moc"
