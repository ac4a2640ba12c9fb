/*
 * Tests the new-connection dialog as the link commands drive it, using a pugixml history parsed
 * from text. Each test builds a Fixture, opens the dialog over that history, works its controls by
 * object name, and checks three things: what the controls show, which entry is selected and
 * highlighted, and what CommitChoice writes back. init routes every message into m_messages so
 * tests can compare the text, and cleanup removes that presenter again. initTestCase points
 * TARVEL_COM_DIR at an empty folder for the whole run. Tests that need devices override it with
 * ScopedEnvironment, a PtyPair or pseudo-terminals. translatedWhenCreated loads a language that
 * stays loaded, so it must remain the last slot.
 */
#include "core/apperror.h"
#include "link/ptypair.h"
#include "link/scopedenvironment.h"
#include "session/terminalsession.h"
#include "ui/common/answermodal.h"
#include "ui/common/messagebox.h"
#include "ui/common/uifonts.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"
#include "ui/link/intedit.h"
#include "ui/link/newconnection.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <sstream>

using namespace Connection;

namespace {

// A missing attribute reads as an empty string, because pugixml returns an empty value for it.
QString attr(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Only children that IsConnectionNode accepts are counted, so other elements such as a language
// node never add to the total.
int connectionCount(const pugi::xml_node &root)
{
    int count = 0;
    for (const pugi::xml_node &node : root.children())
        count += IsConnectionNode(node) ? 1 : 0;
    return count;
}

// The dialog as the link commands use it, over a history parsed from text,
// with its controls found by their names.
struct Fixture
{
    // The document owns every node. root and chosen are handles into it and stay valid only while
    // it lives.
    pugi::xml_document document;
    pugi::xml_node root;
    // The dialog exists before open runs, so a test can change a control (a label's text, say)
    // before any history is loaded.
    std::unique_ptr<TfNewConnection> dialog = std::make_unique<TfNewConnection>();
    // The node OK chose, once committed.
    pugi::xml_node chosen;

    // With no argument the history is a bare root element with no entries.
    explicit Fixture(const char *history = "<tarvel_terminal/>")
    {
        document.load_string(history);
        root = document.document_element();
    }
    // SetHistory must run before LoadConnection, because the index passed in refers to the entries
    // just set. With no node given, the newest entry is loaded, as followsTheSettings checks.
    void open(pugi::xml_node current = {})
    {
        dialog->SetHistory(HistoryEntries(root));
        dialog->LoadConnection(HistoryIndexOf(root, current));
        dialog->show();
    }
    // Negative or too-large indexes give a null node. SelectedEntry returning -1, for example,
    // makes selected() null and `!f.selected()` true.
    pugi::xml_node nodeAt(int entry) const
    {
        const std::vector<pugi::xml_node> nodes = ConnectionNodes(root);
        return entry >= 0 && std::size_t(entry) < nodes.size() ? nodes[std::size_t(entry)]
                                                               : pugi::xml_node();
    }
    // The node of the entry the dialog shows; none when it shows none.
    pugi::xml_node selected() const { return nodeAt(dialog->SelectedEntry()); }
    // The node's `active` mark as the history would hold it were the dialog
    // cancelled now.
    QString markOf(const pugi::xml_node &node) const
    {
        // The check runs on a copy so the real history is untouched. append_copy keeps the child
        // order, so an index taken from root points to the same entry in the copy.
        pugi::xml_document copy;
        copy.append_copy(root);
        Choice choice = dialog->choice();
        // Clearing confirmed makes the commit behave as after Cancel, which only keeps the active
        // mark (see cancelConfirmsNothing).
        choice.confirmed = false;
        CommitChoice(copy.document_element(), choice, {});
        // Empty when the node carries no mark.
        return attr(
            ConnectionNodes(copy.document_element()).at(std::size_t(HistoryIndexOf(root, node))),
            "active");
    }
    // Looks the control up by object name among all of the dialog's descendants; gives null when
    // no child has that name.
    template <typename T>
    T *get(const char *name) const
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *list(const char *name) const { return get<QComboBox>(name); }
    QListWidget *history() const { return get<QListWidget>("lbHistory"); }
    // The node of the highlighted history line, none when no line is.
    pugi::xml_node highlighted() const
    {
        // Returns a node only when exactly one line is highlighted; no line or several lines give
        // a null node.
        const QList<QListWidgetItem *> selected = history()->selectedItems();
        if (selected.size() != 1)
            return {};
        // Lines are listed newest first, so a row is mapped back to its entry. In
        // followsTheSettings, row 0 is entry 1, the one with time 45002.
        const std::vector<std::size_t> lines = NewestFirst(HistoryEntries(root));
        return nodeAt(int(lines.at(std::size_t(history()->row(selected.front())))));
    }
    // Counts every child element, not just connections. Stepping past the last child yields a null
    // node.
    pugi::xml_node nth(int index) const
    {
        pugi::xml_node node = root.first_child();
        while (index-- > 0)
            node = node.next_sibling();
        return node;
    }
    // Presses OK and commits the choice as the link commands do.
    void pressOk()
    {
        // The commit runs whether or not the dialog closed. In unusableHostIsRefused, the first
        // press therefore commits while the dialog is still open and adds nothing.
        QTest::mouseClick(get<QPushButton>("bOk"), Qt::LeftButton);
        // chosen is null when nothing was confirmed, or when no host was given
        // (okWithoutAHostReturnsNothing).
        chosen = CommitChoice(root, dialog->choice(), QDateTime::currentDateTime());
    }
    // The device paths the box offered when last opened.
    QStringList offered;
    // Types a device path into the box the device button opens.
    void typeDevice(const QString &path)
    {
        // The answer is registered before the click, because the box the click opens is modal.
        AnswerModal<QInputDialog>(
            [this, path](QInputDialog *input) {
                // Fails unless the box that opened is the device path box.
                QCOMPARE(input->objectName(), QStringLiteral("fDevicePath"));
                // The box's list is recorded before typing, so a test can check which present
                // devices were offered.
                offered = input->comboBoxItems();
                QLineEdit *edit = input->findChild<QLineEdit *>();
                // Clearing first makes the typed path replace any text the box suggested.
                edit->clear();
                QTest::keyClicks(edit, path);
                // Return accepts the box, and the dialog then maps the typed device.
                QTest::keyClick(edit, Qt::Key_Return);
            },
            dialog.get());
        QTest::mouseClick(get<QToolButton>("bDevice"), Qt::LeftButton);
    }
    // The port numbers of the port list's lines, in line order.
    QList<int> portNumbers() const
    {
        // Item data is read rather than text, because a line's text may also carry the device
        // path.
        QList<int> numbers;
        for (int line = 0; line < list("cbCOM")->count(); ++line)
            numbers << list("cbCOM")->itemData(line).toInt();
        return numbers;
    }
};

// A pseudo-terminal: a device node that exists while it is open.
struct PseudoTerminal
{
    // The master side is opened here. Only after grantpt and unlockpt succeed does ptsname give
    // the slave path. On any failure path stays empty, which the tests check before use.
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    QString path;
    PseudoTerminal()
    {
        if (fd >= 0 && grantpt(fd) == 0 && unlockpt(fd) == 0)
            path = QString::fromLocal8Bit(ptsname(fd));
    }
    // Closing the master makes the slave device node go away.
    ~PseudoTerminal()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

// Qt Test runs the slots in declaration order, calling init before and cleanup after each test
// slot.
class TestNewConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No user's port mapping takes part.
        QVERIFY(m_comDir.isValid());
        // encodeName turns the temporary folder's path into the local 8-bit form that environment
        // variables hold. The setting lasts for the whole run; tests that need another folder
        // override it with ScopedEnvironment.
        qputenv("TARVEL_COM_DIR", QFile::encodeName(m_comDir.path()));
    }
    void init()
    {
        m_messages.clear();
        // Messages are collected rather than shown, so a test can compare them word for word. The
        // list is emptied first so each test sees only its own messages.
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }
    // Drops the collecting presenter so it never outlives the test that installed it.
    void cleanup() { SetMessagePresenter({}); }

    // With no history, the top panel stays hidden, TCP/IP is chosen, and every list shows its
    // initial value.
    void emptyHistoryShowsTheInitialSettings()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.dialog->objectName(), QStringLiteral("fNewconnection"));
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Tarvel Terminal: Nové připojení"));
        QVERIFY(!f.get<QWidget>("pTop")->isVisible());
        QVERIFY(f.get<QRadioButton>("rbTcpIp")->isChecked());
        QCOMPARE(f.get<QLineEdit>("eHost")->text(), QStringLiteral("192.168.1.254"));
        QCOMPARE(f.get<TIntEdit>("iePort")->Value(), 10001);
        QCOMPARE(f.get<TIntEdit>("iePort")->MaxValue(), 65536);
        QCOMPARE(f.list("cbBaudRate")->currentText(), QStringLiteral("9600"));
        QCOMPARE(f.list("cbDataBits")->currentText(), QStringLiteral("8"));
        QCOMPARE(f.list("cbParity")->currentText(), QStringLiteral("Žádná"));
        QCOMPARE(f.list("cbStopBits")->currentText(), QStringLiteral("1"));
        QCOMPARE(f.list("cbFlowControl")->currentText(), QStringLiteral("Žádné"));

        // Every number once, each line written with its own; present
        // devices come first, so the lines need not be in number order.
        QComboBox *ports = f.list("cbCOM");
        // No port line is chosen at first, which is why ChosenPortNumber reports 0 further down.
        QCOMPARE(ports->currentIndex(), -1);
        QList<int> numbers = f.portNumbers();
        for (int line = 0; line < numbers.size(); ++line) {
            const QString text = ports->itemText(line);
            QVERIFY2(text == QStringLiteral("COM %1").arg(numbers[line]) ||
                         text.startsWith(QStringLiteral("COM %1 (").arg(numbers[line])),
                     qPrintable(text));
        }
        // iota fills all with 1, 2, …, 200. Once sorted, the numbers must equal it, so any missing
        // or repeated port fails.
        std::sort(numbers.begin(), numbers.end());
        QList<int> all(200);
        std::iota(all.begin(), all.end(), 1);
        QCOMPARE(numbers, all);
        QCOMPARE(f.dialog->ChosenPortNumber(), 0);
        QVERIFY(!f.selected());
    }

    void radioButtonsEnableTheirControls()
    {
        Fixture f;
        f.open();
        const QStringList tcp{"lHost", "lPort", "eHost", "iePort"};
        const QStringList serial{"lCOM",      "cbCOM",      "lBaudRate",    "cbBaudRate",
                                 "lDataBits", "cbDataBits", "lStopBits",    "cbStopBits",
                                 "lParity",   "cbParity",   "lFlowControl", "cbFlowControl"};
        // Returns false at the first control whose enabled state differs from the expected one.
        const auto enabled = [&f](const QStringList &names, bool expected) {
            for (const QString &name : names) {
                if (f.get<QWidget>(name.toLatin1().constData())->isEnabled() != expected)
                    return false;
            }
            return true;
        };
        QVERIFY(enabled(tcp, true));
        QVERIFY(enabled(serial, false));
        QTest::mouseClick(f.get<QRadioButton>("rbSerialPort"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(f.get<QRadioButton>("rbSerialPort")->isChecked());
        QVERIFY(enabled(tcp, false));
        QVERIFY(enabled(serial, true));
        QTest::mouseClick(f.get<QRadioButton>("rbTcpIp"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(enabled(tcp, true));
        QVERIFY(enabled(serial, false));
    }

    // Each row loads one connection node and states what every control must show afterwards.
    void loadsANodeIntoTheControls_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("lists"); // baud rate, data bits, parity, stop bits, flow
        // True only when the controls, written back, would give exactly this node; aliases,
        // clamped values and lowercase types make it false.
        QTest::addColumn<bool>("selected");     // the node equals the controls afterwards

        QTest::newRow("serial as written")
            << R"(type="serial" port="3" baudrate="19200" databits="7" parity="Lichá" stopbits="2" flowcontrol="Dtr/Dsr")"
            << false << "" << 3 << QStringList{"19200", "7", "Lichá", "2", "Dtr/Dsr"} << true;
        // Aliases are read but shown in the list's own form: databits 9 becomes 8, stopbits 1.5
        // becomes "1,5", and "rts" becomes Rts/Cts.
        QTest::newRow("aliases")
            << R"(type="Serial" port="5" baudrate="115200" databits="9" parity="sudá" stopbits="1.5" flowcontrol="rts")"
            << false << "" << 5 << QStringList{"115200", "8", "Sudá", "1,5", "Rts/Cts"} << false;
        // A rate not in the list is still shown, as text typed into the box.
        QTest::newRow("baud rate not in the list")
            << R"(type="serial" port="2" baudrate="250000" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné")"
            << false << "" << 2 << QStringList{"250000", "8", "Žádná", "1", "Žádné"} << true;
        // A rate that is no number shows as empty text.
        QTest::newRow("baud rate no number")
            << R"(type="serial" port="2" baudrate="fast" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné")"
            << false << "" << 2 << QStringList{"", "8", "Žádná", "1", "Žádné"} << false;
        // With only a type, every setting takes its initial value and the port is 1.
        QTest::newRow("defaults") << R"(type="SERIAL")" << false << "" << 1
                                  << QStringList{"9600", "8", "Žádná", "1", "Žádné"} << false;
        // Port 300 is beyond the 200 lines, so the dialog falls back to port 1.
        QTest::newRow("port not in the list")
            << R"(type="serial" port="300" parity="Mezera" flowcontrol="xon")" << false << "" << 1
            << QStringList{"9600", "8", "Mezera", "1", "Xon/Xoff"} << false;
        // A lowercase "tcp" is loaded but does not match what the dialog writes, so the node is
        // not selected; the "TCP" row below is.
        QTest::newRow("tcp") << R"(type="tcp" ip="10.0.0.7" port="502")" << true << "10.0.0.7"
                             << 502 << QStringList{"9600", "8", "Žádná", "1", "Žádné"} << false;
        QTest::newRow("TCP as written")
            << R"(type="TCP" port="502" ip="10.0.0.7")" << true << "10.0.0.7" << 502
            << QStringList{"9600", "8", "Žádná", "1", "Žádné"} << true;
        // 70000 is clamped to the edit's maximum of 65536.
        QTest::newRow("tcp port above the edit's range")
            << R"(type="TCP" ip="h" port="70000")" << true << "h" << 65536
            << QStringList{"9600", "8", "Žádná", "1", "Žádné"} << false;
    }
    void loadsANodeIntoTheControls()
    {
        QFETCH(QString, node);
        QFETCH(bool, tcp);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QStringList, lists);
        QFETCH(bool, selected);
        // The byte array is a temporary, but it lives until the end of the statement. That is long
        // enough for the constructor to parse it.
        Fixture f(QStringLiteral("<tarvel_terminal><connection %1/></tarvel_terminal>")
                      .arg(node)
                      .toUtf8()
                      .constData());
        const pugi::xml_node loaded = f.nth(0);
        f.open(loaded);

        QCOMPARE(f.get<QRadioButton>("rbTcpIp")->isChecked(), tcp);
        QCOMPARE(f.get<QRadioButton>("rbSerialPort")->isChecked(), !tcp);
        // Only the controls of the loaded kind are compared; the other kind's controls keep their
        // own values.
        if (tcp) {
            QCOMPARE(f.get<QLineEdit>("eHost")->text(), host);
            QCOMPARE(f.get<TIntEdit>("iePort")->Value(), port);
        } else {
            QCOMPARE(f.dialog->ChosenPortNumber(), port);
        }
        const QStringList shown{
            f.list("cbBaudRate")->currentText(), f.list("cbDataBits")->currentText(),
            f.list("cbParity")->currentText(), f.list("cbStopBits")->currentText(),
            f.list("cbFlowControl")->currentText()};
        QCOMPARE(shown, lists);

        // The dialog follows the loaded settings: a node that does not equal
        // them is neither selected nor highlighted.
        QCOMPARE(f.selected() == loaded, selected);
        QCOMPARE(f.highlighted() == loaded, selected);
        QCOMPARE(f.markOf(loaded), selected ? QStringLiteral("True") : QString());
    }

    // Selection follows the settings shown rather than the last entry loaded. Changing a control
    // moves the selection, the highlight and the active mark all together.
    void followsTheSettings()
    {
        Fixture f(R"(<tarvel_terminal>
            <connection type="serial" port="1" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45000"/>
            <connection type="serial" port="2" baudrate="19200" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45002"/>
            <connection type="TCP" port="502" ip="10.0.0.7" time="45001"/>
        </tarvel_terminal>)");
        const pugi::xml_node com1 = f.nth(0), com2 = f.nth(1), tcp = f.nth(2);
        f.open();
        // The newest entry is loaded first.
        QVERIFY(f.selected() == com2);
        QVERIFY(f.highlighted() == com2);
        QCOMPARE(f.history()->currentRow(), 0);
        QCOMPARE(f.markOf(com2), QStringLiteral("True"));

        // Away from every entry and back.
        f.list("cbBaudRate")->setCurrentText(QStringLiteral("38400"));
        QVERIFY(!f.selected());
        QVERIFY(!f.highlighted());
        QVERIFY(f.markOf(com2).isEmpty());
        f.list("cbBaudRate")->setCurrentText(QStringLiteral("19200"));
        QVERIFY(f.selected() == com2);
        QVERIFY(f.highlighted() == com2);

        // Onto another entry by its settings.
        f.list("cbCOM")->setCurrentIndex(0);
        f.list("cbBaudRate")->setCurrentText(QStringLiteral("9600"));
        QVERIFY(f.selected() == com1);
        QVERIFY(f.highlighted() == com1);
        QVERIFY(f.markOf(com2).isEmpty());
        QCOMPARE(f.markOf(com1), QStringLiteral("True"));

        // The kind of link counts too.
        f.get<QRadioButton>("rbTcpIp")->click();
        QVERIFY(!f.selected());
        f.get<QLineEdit>("eHost")->setText(QStringLiteral("10.0.0.7"));
        f.get<TIntEdit>("iePort")->setText(QStringLiteral("502"));
        QVERIFY(f.selected() == tcp);
        QVERIFY(f.highlighted() == tcp);
    }

    // The current link wins over the newest entry: nth(1) is newer, but nth(0) is the one loaded
    // and marked.
    void openingWithTheCurrentLinkSelectsIt()
    {
        Fixture f(R"(<tarvel_terminal>
            <connection type="TCP" port="502" ip="10.0.0.7" time="45001"/>
            <connection type="TCP" port="503" ip="10.0.0.7" time="45002"/>
        </tarvel_terminal>)");
        f.open(f.nth(0));
        QVERIFY(f.selected() == f.nth(0));
        QVERIFY(f.highlighted() == f.nth(0));
        QCOMPARE(f.get<TIntEdit>("iePort")->Value(), 502);
        QVERIFY(f.markOf(f.nth(1)).isEmpty());
    }

    // Both entries equal the settings. The earlier one in the document is selected even though the
    // newer one sits at row 0, and OK refreshes it rather than adding a third entry.
    void equalEntriesSelectTheEarlierOne()
    {
        Fixture f(R"(<tarvel_terminal>
            <connection type="TCP" port="502" ip="10.0.0.7" time="45001"/>
            <connection type="TCP" port="502" ip="10.0.0.7" time="45002"/>
        </tarvel_terminal>)");
        f.open();
        // The later one is newer and listed first, but the earlier one wins.
        QVERIFY(f.selected() == f.nth(0));
        QCOMPARE(f.history()->currentRow(), 1);
        f.pressOk();
        QVERIFY(f.chosen == f.nth(0));
        QCOMPARE(connectionCount(f.root), 2);
    }

    // By time, the modem is row 0, the serial entry row 1 and the TCP entry row 2.
    void clickingHistoryLines()
    {
        Fixture f(R"(<tarvel_terminal>
            <connection type="modem" port="7" time="45003"/>
            <connection type="serial" port="4" baudrate="2400" databits="8" parity="Sudá" stopbits="1" flowcontrol="Žádné" time="45002"/>
            <connection type="TCP" port="502" ip="10.0.0.7" time="45001"/>
        </tarvel_terminal>)");
        const pugi::xml_node modem = f.nth(0), serial = f.nth(1), tcp = f.nth(2);
        f.open(tcp);
        QListWidget *lines = f.history();
        // Clicks go to the viewport, because a list view takes its mouse events there, at the
        // centre of the row's rectangle.
        const auto click = [lines](int row) {
            QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                              lines->visualItemRect(lines->item(row)).center());
        };

        click(1);
        QVERIFY(f.selected() == serial);
        QVERIFY(f.get<QRadioButton>("rbSerialPort")->isChecked());
        QCOMPARE(f.dialog->ChosenPortNumber(), 4);
        QCOMPARE(f.list("cbBaudRate")->currentText(), QStringLiteral("2400"));
        QCOMPARE(f.list("cbParity")->currentText(), QStringLiteral("Sudá"));

        // An entry of an unknown kind is marked but changes no control.
        click(0);
        QVERIFY(f.selected() == modem);
        QCOMPARE(f.markOf(modem), QStringLiteral("True"));
        QVERIFY(f.markOf(serial).isEmpty());
        QVERIFY(f.get<QRadioButton>("rbSerialPort")->isChecked());
        QCOMPARE(f.dialog->ChosenPortNumber(), 4);

        click(2);
        QVERIFY(f.selected() == tcp);
        QVERIFY(f.get<QRadioButton>("rbTcpIp")->isChecked());
        QCOMPARE(f.get<QLineEdit>("eHost")->text(), QStringLiteral("10.0.0.7"));
        QVERIFY(f.markOf(modem).isEmpty());
    }

    // Connection elements are found whatever their case, and the language element is skipped. With
    // equal times 45003.5, the usb entry stays ahead of the TCP one because it comes first in the
    // document. The entry with no time is listed last. A TCP entry with neither ip nor port shows
    // as "unknown:unknown".
    void historyListsNewestFirst()
    {
        Fixture f(R"(<tarvel_terminal>
            <connection type="serial" port="1" baudrate="9600" databits="8" parity="Žádná" stopbits="1" time="45000,25"/>
            <language file="x"/>
            <CONNECTION type="tcp" time="45002"/>
            <connection type="serial" port="9" baudrate="57600" databits="7" parity="Mark" stopbits="2"/>
            <Connection type="usb" time="45003.5"/>
            <connection type="TCP" ip="192.168.1.254" port="10001" time="45003.5"/>
        </tarvel_terminal>)");
        f.open();
        QVERIFY(f.get<QWidget>("pTop")->isVisible());
        QListWidget *lines = f.history();
        QStringList texts;
        QList<int> kinds;
        for (int row = 0; row < lines->count(); ++row) {
            texts << lines->item(row)->text();
            kinds << lines->item(row)->data(THistoryLineDelegate::KindRole).toInt();
        }
        // Equal times keep the document order.
        QCOMPARE(texts, (QStringList{"Unknown", "192.168.1.254:10001", "unknown:unknown",
                                     "COM1: 9600,N,8,1", "COM9: 57600,M,7,2"}));
        // The kind role is 1 for TCP lines and 0 for the serial and unknown ones.
        QCOMPARE(kinds, (QList<int>{0, 1, 1, 0, 0}));
    }

    // The line starts at x 3, and the serial prefix is drawn at (11, 33). Both texts start at 11
    // plus the width of "serial - ". The TCP prefix ends exactly where its text starts, so the
    // narrower "TCP - " begins further right.
    void historyTextsStartInOneColumn()
    {
        QListWidget list;
        list.setFont(UiFont::Window());
        const QFontMetrics metrics = list.fontMetrics();
        const QRect line(3, 32, 200, 16);
        const HistoryLineLayout serial = LayOutHistoryLine(metrics, line, Kind::Serial);
        const HistoryLineLayout tcp = LayOutHistoryLine(metrics, line, Kind::Tcp);
        QCOMPARE(serial.prefix, QStringLiteral("serial - "));
        QCOMPARE(tcp.prefix, QStringLiteral("TCP - "));
        QCOMPARE(serial.prefixAt, QPoint(11, 33));
        QCOMPARE(tcp.textAt, serial.textAt);
        QCOMPARE(serial.textAt.x(), 11 + metrics.horizontalAdvance(serial.prefix));
        QCOMPARE(tcp.prefixAt.x() + metrics.horizontalAdvance(tcp.prefix), tcp.textAt.x());
        QVERIFY(tcp.prefixAt.x() > serial.prefixAt.x());
    }

    // A rate beyond the list is typed, checked as a number and kept in the
    // history like a listed one.
    void typedBaudRateIsKept()
    {
        Fixture f("<tarvel_terminal/>");
        f.open();
        f.get<QRadioButton>("rbSerialPort")->setChecked(true);
        QComboBox *rate = f.list("cbBaudRate");
        rate->lineEdit()->clear();
        // The x is refused as it is typed, leaving 921600.
        QTest::keyClicks(rate->lineEdit(), "92x1600");
        QCOMPARE(rate->currentText(), QString("921600"));
        f.pressOk();
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(attr(f.chosen, "baudrate"), QString("921600"));
        // The typed rate is not added to the list, whose lines stay those of BaudRateItems.
        QCOMPARE(rate->count(), int(BaudRateItems.size()));
    }

    void okAddsANewConnection()
    {
        Fixture f(
            R"(<tarvel_terminal><connection type="TCP" port="502" ip="10.0.0.7" time="1"/></tarvel_terminal>)");
        f.open();
        // Port 503 matches no entry, so OK must add a node rather than refresh one.
        f.get<TIntEdit>("iePort")->setText(QStringLiteral("503"));
        QVERIFY(!f.selected());
        const double before = DayCount(QDateTime::currentDateTime());
        f.pressOk();
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        const pugi::xml_node added = f.chosen;
        // The new node is appended after the existing entry.
        QVERIFY(added == f.nth(1));
        QCOMPARE(attr(added, "type"), QStringLiteral("TCP"));
        QCOMPARE(attr(added, "port"), QStringLiteral("503"));
        QCOMPARE(attr(added, "ip"), QStringLiteral("10.0.0.7"));
        // The allowance below absorbs rounding of the stored time; the upper bound keeps the time
        // within 0.01 of the moment before OK.
        QVERIFY(ReadTime(added) >= before - 1e-6);
        QVERIFY(ReadTime(added) < before + 0.01);
    }

    void okWithAnEqualEntryOnlyRefreshesItsTime()
    {
        Fixture f(R"(<tarvel_terminal>
            <connection type="serial" port="3" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45000"/>
            <connection type="TCP" port="502" ip="10.0.0.7" time="45001"/>
        </tarvel_terminal>)");
        const pugi::xml_node serial = f.nth(0);
        f.open(serial);
        // Committing an equal entry keeps its place and the count at 2; only its time changes,
        // rising above the TCP entry's 45001.
        f.pressOk();
        QVERIFY(f.chosen == serial);
        QCOMPARE(connectionCount(f.root), 2);
        QVERIFY(f.nth(0) == serial);
        QVERIFY(ReadTime(serial) > 45001);

        // The next time the dialog opens, that entry is on top.
        Fixture again;
        // again.root points into f's document, which outlives again because f is declared first
        // and destroyed last.
        again.root = f.root;
        again.open();
        QCOMPARE(again.history()->item(0)->text(), QStringLiteral("COM3: 9600,N,8,1"));
        QVERIFY(again.selected() == serial);
    }

    void okKeepsTenEntries()
    {
        QString xml = QStringLiteral("<tarvel_terminal>");
        const int times[] = {45005, 45002, 45009, 45001, 45007, 45003, 45010, 45004, 45008, 45006};
        for (int i = 0; i < 10; ++i)
            xml += QStringLiteral(R"(<connection type="TCP" ip="10.0.0.%1" port="502" time="%2"/>)")
                       .arg(i)
                       .arg(times[i]);
        xml += QStringLiteral("</tarvel_terminal>");
        const QByteArray text = xml.toUtf8();
        Fixture f(text.constData());
        f.open();
        f.get<QLineEdit>("eHost")->setText(QStringLiteral("10.0.0.99"));
        f.pressOk();
        QCOMPARE(connectionCount(f.root), 10);
        for (const pugi::xml_node &node : f.root.children())
            QVERIFY(attr(node, "ip") != u"10.0.0.3");
        QCOMPARE(attr(f.chosen, "ip"), QStringLiteral("10.0.0.99"));
    }

    // The stored entry has an empty ip too, yet OK with no host still commits nothing.
    void okWithoutAHostReturnsNothing()
    {
        Fixture f(
            R"(<tarvel_terminal><connection type="TCP" port="502" ip="" time="1"/></tarvel_terminal>)");
        f.open();
        f.get<QLineEdit>("eHost")->clear();
        f.pressOk();
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!f.chosen);
        QCOMPARE(connectionCount(f.root), 1);
    }

    // A host that cannot be used is refused before the dialog closes, with
    // the reason, and reaches no history; a name is taken.
    void unusableHostIsRefused()
    {
        Fixture f(
            R"(<tarvel_terminal><connection type="TCP" port="502" ip="10.0.0.1" time="1"/></tarvel_terminal>)");
        f.open();
        // The space makes this neither an IPv4 address nor a host name. The dialog stays open with
        // the reason and the history keeps one entry.
        f.get<QLineEdit>("eHost")->setText("converter lab");
        f.pressOk();
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(m_messages,
                 QStringList{"'converter lab' is neither a numeric IPv4 address nor a host name"});
        QCOMPARE(connectionCount(f.root), 1);

        // A dotted name is accepted as a host name and added as a second entry.
        f.get<QLineEdit>("eHost")->setText("converter.lab");
        f.pressOk();
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(connectionCount(f.root), 2);
    }

    // With no port line chosen, port 0 is written, and the initial settings are stored under their
    // list names.
    void serialWithoutAPortStoresPortZero()
    {
        Fixture f;
        f.open();
        f.get<QRadioButton>("rbSerialPort")->click();
        f.pressOk();
        const pugi::xml_node added = f.chosen;
        QVERIFY(added);
        QCOMPARE(attr(added, "type"), QStringLiteral("serial"));
        QCOMPARE(attr(added, "port"), QStringLiteral("0"));
        QCOMPARE(attr(added, "baudrate"), QStringLiteral("9600"));
        QCOMPARE(attr(added, "parity"), QStringLiteral("Žádná"));
        QCOMPARE(attr(added, "flowcontrol"), QStringLiteral("Žádné"));
    }

    // Cancel confirms nothing; only the mark of the entry shown is kept.
    void cancelConfirmsNothing()
    {
        Fixture f(
            R"(<tarvel_terminal><connection type="TCP" port="502" ip="10.0.0.7" time="1"/></tarvel_terminal>)");
        f.open();
        // 503 takes the mark away and 502 brings it back, so the mark is on again when Cancel is
        // pressed.
        f.get<TIntEdit>("iePort")->setText(QStringLiteral("503"));
        f.get<TIntEdit>("iePort")->setText(QStringLiteral("502"));
        QTest::mouseClick(f.get<QPushButton>("bCancel"), Qt::LeftButton);
        const Choice choice = f.dialog->choice();
        QVERIFY(!choice.confirmed);
        // An unconfirmed choice commits nothing, and CommitChoice returns a null node.
        QVERIFY(!CommitChoice(f.root, choice, QDateTime::currentDateTime()));
        QCOMPARE(connectionCount(f.root), 1);
        // Taken away while the port differed, the mark came back last.
        QCOMPARE(
            QString::fromStdString([&f] {
                std::ostringstream text;
                // format_raw prints without indentation or line breaks, so the node can be
                // compared as one string. active is appended after the existing attributes.
                f.nth(0).print(text, "", pugi::format_raw);
                return text.str();
            }()),
            QStringLiteral(
                R"(<connection type="TCP" port="502" ip="10.0.0.7" time="1" active="True"/>)"));
    }

    // A TCP entry with no port makes SetHistory throw ConversionError before the dialog is ever
    // shown.
    void tcpEntryWithoutAPortRaises()
    {
        Fixture f(
            R"(<tarvel_terminal><connection type="TCP" ip="10.0.0.7" time="1"/></tarvel_terminal>)");
        QVERIFY_THROWS_EXCEPTION(ConversionError, f.dialog->SetHistory(HistoryEntries(f.root)));
    }

    void portListFollowsDevices()
    {
        QTemporaryDir mapping;
        QVERIFY(mapping.isValid());
        // A folder of this test's own replaces the run-wide one until mapped goes out of scope.
        const ScopedEnvironment mapped("TARVEL_COM_DIR", QFile::encodeName(mapping.path()));
        Fixture f;
        f.open();
        f.get<QRadioButton>("rbSerialPort")->click();
        QComboBox *ports = f.list("cbCOM");
        // The line for port 150 is looked up again each time, because lines move as devices come
        // and go.
        const auto line150 = [ports] { return ports->findData(150); };
        ports->setCurrentIndex(line150());
        QCOMPARE(ports->itemText(line150()), QStringLiteral("COM 150"));
        const int firstAbsent = line150();

        // The device comes: its line moves up among the present ones.
        PseudoTerminal device;
        QVERIFY(!device.path.isEmpty());
        const QString link = QDir(mapping.path()).filePath(QStringLiteral("COM150"));
        QVERIFY(QFile::link(device.path, link));
        // The dialog notices the new link on its own, so the check polls until the text changes or
        // Qt Test's timeout passes.
        QTRY_VERIFY(ports->itemText(line150()).contains(device.path));
        QVERIFY(ports->itemText(line150()).startsWith(u"COM 150 ("));
        // A present device sits above the absent ones, so the line's index drops; the chosen port
        // stays 150 because the choice follows the number, not the line.
        QVERIFY(line150() < firstAbsent);
        QCOMPARE(f.dialog->ChosenPortNumber(), 150);
        QVERIFY(ports->isEnabled());

        QVERIFY(QFile::remove(link));
        // Once the link is removed, the line falls back to the bare "COM 150".
        QTRY_COMPARE(ports->itemText(line150()), QStringLiteral("COM 150"));
        QCOMPARE(f.dialog->ChosenPortNumber(), 150);
    }

    // A device typed by its path is given a number in the mapping folder (or
    // keeps the one it has) and chosen; the chosen node opens that device.
    void typedDeviceIsMappedAndChosen()
    {
        // The pair's folder stands in for the mapping folder while it runs.
        const ScopedEnvironment keepMapping("TARVEL_COM_DIR", qgetenv("TARVEL_COM_DIR"));
        // The pair's port link lies in the folder used as the mapping. peer is the device its peer
        // link points to.
        PtyPair pair;
        QVERIFY(pair.waitReady());
        const QDir mapping(QFileInfo(pair.portLink()).path());
        const QString peer = QFileInfo(pair.peerLink()).symLinkTarget();
        PseudoTerminal second;
        QVERIFY(!second.path.isEmpty());
        QTemporaryDir work;
        const QString previousFolder = QDir::currentPath();
        // The working folder is moved to an empty temporary one, and the guard moves it back
        // however the test ends.
        QDir::setCurrent(work.path());
        const auto back = qScopeGuard([&previousFolder] { QDir::setCurrent(previousFolder); });

        Fixture f;
        f.open();
        f.get<QRadioButton>("rbSerialPort")->click();
        f.typeDevice(peer);
        // The peer had no number, so it gets 129, the first number given to typed devices, and a
        // COM129 link to it appears.
        QCOMPARE(f.dialog->ChosenPortNumber(), 129);
        QCOMPARE(QFileInfo(mapping.filePath("COM129")).symLinkTarget(), peer);
        QVERIFY(f.list("cbCOM")->currentText().startsWith(QStringLiteral("COM 129 (%1").arg(peer)));

        // The present devices are offered, the one just mapped among them.
        f.typeDevice(peer);
        QCOMPARE(f.dialog->ChosenPortNumber(), 129);
        QVERIFY(f.offered.contains(peer));
        QVERIFY(f.offered.contains(pair.portDevice()));
        // A device already linked as COM5 keeps 5 rather than taking a new number.
        f.typeDevice(pair.portDevice()); // already COM5
        QCOMPARE(f.dialog->ChosenPortNumber(), 5);
        f.typeDevice(second.path);
        // 129 is taken, so the next free number, 130, goes to the second pseudo-terminal.
        QCOMPARE(f.dialog->ChosenPortNumber(), 130);
        // Links to device nodes are listed under System, not under Files alone. Sorted by name,
        // COM5 comes after COM129 and COM130.
        QCOMPARE(mapping.entryList({"COM*"}, QDir::System | QDir::Files),
                 (QStringList{"COM129", "COM130", "COM5"}));
        QVERIFY(m_messages.isEmpty());

        f.typeDevice(peer);
        f.pressOk();
        const pugi::xml_node node = f.chosen;
        QCOMPARE(attr(node, "port"), QStringLiteral("129"));

        TTerminalSession session;
        QSignalSpy opened(&session, &TTerminalSession::serialOpened);
        // Opening the chosen node resolves port 129 through the mapping link to the peer device,
        // which serialOpened reports next to the line's description.
        session.OpenConnection(node);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), QStringLiteral("COM129: 9600,N,8,1"));
        QCOMPARE(opened.first().at(1).toString(), peer);
        session.Disconnect();
    }

    // A device that gets no number leaves the chosen port as it was and
    // says why.
    void unmappableDeviceIsReported_data()
    {
        // "file" is made as an ordinary file below, so "file/ports" cannot be made as a folder.
        // "full" has every number from 129 to 200 taken.
        QTest::addColumn<QString>("folder"); // under the test's folder
        QTest::addColumn<QString>("message");
        QTest::newRow("folder cannot be made")
            << "file/ports" << GetText(Messages::PortFolderNotWritable).section(u'\n', 0, 0);
        QTest::newRow("all numbers taken")
            << "full" << GetText(Messages::NoFreePortNumber).section(u'%', 0, 0);
    }
    void unmappableDeviceIsReported()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir base;
        QFile file(base.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(base.path()).mkdir("full"));
        // 129 to 200 are the 72 numbers a typed device can get; links to /dev/null fill all of
        // them.
        for (int number = 129; number <= 200; ++number)
            QVERIFY(
                QFile::link("/dev/null", base.filePath(QStringLiteral("full/COM%1").arg(number))));
        const ScopedEnvironment mapping("TARVEL_COM_DIR", QFile::encodeName(base.filePath(folder)));

        Fixture f;
        f.open();
        f.get<QRadioButton>("rbSerialPort")->click();
        // Port 7 is chosen first, so the test can show it survives the failed mapping.
        f.list("cbCOM")->setCurrentIndex(f.list("cbCOM")->findData(7));
        f.typeDevice(base.filePath("device"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().startsWith(message), qPrintable(m_messages.front()));
        QVERIFY(m_messages.front().contains(base.filePath(folder)));
        QCOMPARE(f.dialog->ChosenPortNumber(), 7);
    }

    // A long device line and a long label are shown whole: the dialog grows
    // to its contents instead of clipping them.
    void longDeviceLinesAndTextsFit()
    {
        QTemporaryDir devices;
        // The device is an ordinary file with a long name; linked as COM129, it makes that line's
        // text long.
        const QString device =
            devices.filePath(QStringLiteral("usb-Bench_Converter_RS485_A50285BI-if00-port0"));
        QFile made(device);
        QVERIFY(made.open(QIODevice::WriteOnly));
        const QString link = QDir(m_comDir.path()).filePath(QStringLiteral("COM129"));
        QVERIFY(QFile::link(device, link));
        // The link sits in the run-wide folder, so the guard removes it to leave that folder empty
        // for the tests after this one.
        const auto unlink = qScopeGuard([&link] { QFile::remove(link); });

        Fixture f;
        // The longer label is set before open, so the layout has to make room for it.
        f.get<QLabel>("lBaudRate")
            ->setText(QStringLiteral("Přenosová rychlost v bitech za sekundu:"));
        f.open();
        QComboBox *ports = f.list("cbCOM");
        ports->setCurrentIndex(ports->findData(129));
        QVERIFY(ports->currentText().contains(device));
        QVERIFY(ports->width() >= ports->sizeHint().width());
        // Every visible, named label or button must be at least as wide as its size hint, i.e. not
        // clipped.
        for (const QWidget *text : f.dialog->findChildren<QWidget *>()) {
            const bool shown = text->isVisible() && !text->objectName().isEmpty();
            if (shown &&
                (qobject_cast<const QLabel *>(text) || qobject_cast<const QAbstractButton *>(text)))
                QVERIFY2(text->width() >= text->sizeHint().width(), qPrintable(text->objectName()));
        }
    }

    // Last: the language stays loaded for the rest of the run.
    void translatedWhenCreated()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("en.lng.xml"));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An ordinary literal: moc misreads "//" inside raw strings.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<tarvelterminal xmlns=\"http://tarvel.example.com/xml/2008/language\">\n"
                   "  <language name=\"English\"><forms>\n"
                   "    <fNewConnection Caption=\"New connection\">\n"
                   "      <bOk Caption=\"Connect\"/>\n"
                   "      <lHistory Caption=\"History:\"/>\n"
                   "      <bCancel Colour=\"red\"/>\n"
                   "      <rbTcpIp Caption=\"not reached\"/>\n"
                   "    </fNewConnection>\n"
                   "  </forms></language>\n"
                   "  <const><ParityNames text=\"None|Even|Odd|Mark|Space\"/>\n"
                   "    <StopBitsNames text=\"1|1.5|2\"/>\n"
                   "    <FlowControlNames text=\"None|Xon\"/></const>\n"
                   "</tarvelterminal>\n");
        file.close();
        // The loaded language stays in effect for the rest of the run.
        Language().LoadLanguageFile(fileName);

        // The bad attribute is reported; the dialog opens all the same.
        Fixture f;
        f.open();
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("New connection"));
        QCOMPARE(f.get<QPushButton>("bOk")->text(), QStringLiteral("Connect"));
        QCOMPARE(f.get<QLabel>("lHistory")->text(), QStringLiteral("History:"));
        // rbTcpIp comes after the bad bCancel entry in the file and keeps its own caption.
        QCOMPARE(f.get<QRadioButton>("rbTcpIp")->text(), QStringLiteral("TCP/IP"));
        // The lists show the language's names (a list of the wrong count
        // keeps the values' own), and offer what a port takes.
        const auto items = [&f](const char *name) {
            QStringList texts;
            for (int i = 0; i < f.list(name)->count(); ++i)
                texts << f.list(name)->itemText(i);
            return texts;
        };
        QCOMPARE(items("cbParity"), (QStringList{"None", "Even", "Odd", "Mark", "Space"}));
        QCOMPARE(items("cbStopBits"), (QStringList{"1", "1.5", "2"}));
        // The file gives two flow control names for four lines, so the list keeps its own names;
        // data bits take no names from the file at all.
        QCOMPARE(items("cbFlowControl"), (QStringList{"Žádné", "Xon/Xoff", "Rts/Cts", "Dtr/Dsr"}));
        QCOMPARE(items("cbDataBits"), (QStringList{"5", "6", "7", "8"}));
        // The single message names the Colour attribute, and the dialog still opens.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.front().contains(u"Colour"));
        QVERIFY(f.dialog->isVisible());
    }

private:
    // Empty folder the port mapping points at for the whole run; it is removed when the test
    // object is destroyed.
    QTemporaryDir m_comDir;
    // Filled by the presenter that init installs, and emptied before each test.
    QStringList m_messages;
};

// The moc output is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNewConnection)
#include "tst_newconnection.moc"
