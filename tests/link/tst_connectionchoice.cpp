/*
 * Checks what CommitChoice leaves in a connection history when the dialog is cancelled or
 * confirmed. Each data row loads the same History document and applies a choice made of a
 * confirmed flag, settings, places to unmark and one place to mark. The test then compares the raw
 * XML with an expected text, and the returned node's place with an expected one. Places count only
 * connection elements, so the entry appended in the new-settings row is place 3 even though it is
 * the root's fifth child.
 */
#include "link/connectionchoice.h"

#include <QTest>

#include <sstream>

using namespace Connection;

namespace {

// Three entries; the second carries a mark from an earlier run in the
// middle of its attributes.
constexpr const char *History = R"(<r>
    <connection type="TCP" port="502" ip="127.0.0.1" time="45001"/>
    <language/>
    <connection type="TCP" active="True" port="503" ip="127.0.0.1" time="45002"/>
    <connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/></r>)";

// Prints the subtree with no indentation or line breaks. The whitespace between elements in
// History is dropped by pugixml's default parsing, so each expected row is a single line.
QByteArray rawText(const pugi::xml_node &node)
{
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    return QByteArray::fromStdString(text.str());
}

// Builds TCP settings with only the address and port set; every other field keeps the default of
// ConnectionSettings.
ConnectionSettings tcp(const QString &address, int port)
{
    ConnectionSettings settings;
    settings.kind = Kind::Tcp;
    settings.address = address;
    settings.tcpPort = port;
    return settings;
}

} // namespace

// Registers the settings type so that QTest::addColumn and QFETCH can carry it in the test data.
Q_DECLARE_METATYPE(ConnectionSettings)

// What the connection dialog's choice leaves in the history.
class TestConnectionChoice : public QObject
{
    Q_OBJECT

private slots:
    // Marks go before anything is confirmed: a mark taken away and set again
    // comes last, one only set stays where it is.
    void marksAndConfirmation_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<ConnectionSettings>("settings");
        QTest::addColumn<std::vector<int>>("unmarked");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<int>("opened"); // the place of the node to open; -1 none

        // The text is unchanged: marking place 1, which is already marked, without unmarking it
        // leaves active where it was among the attributes.
        QTest::newRow("cancel keeps a mark in place")
            << false << tcp("127.0.0.1", 503) << std::vector<int>{} << 1
            << QByteArray(
                   R"(<r><connection type="TCP" port="502" ip="127.0.0.1" time="45001"/><language/><connection type="TCP" active="True" port="503" ip="127.0.0.1" time="45002"/><connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/></r>)")
            << -1;
        // Unmarking places 1 and 2 and then marking 1 again moves active to the end of entry 1's
        // attributes. Entry 2 had no mark, so nothing changes for it.
        QTest::newRow("cancel after moving on")
            << false << tcp("127.0.0.1", 503) << std::vector<int>{1, 2} << 1
            << QByteArray(
                   R"(<r><connection type="TCP" port="502" ip="127.0.0.1" time="45001"/><language/><connection type="TCP" port="503" ip="127.0.0.1" time="45002" active="True"/><connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/></r>)")
            << -1;
        // Confirmed with entry 0's settings and place 0 marked. That entry gets the day count and
        // the mark appended, entry 1 loses its mark, and place 0 is returned.
        QTest::newRow("OK with an entry's settings")
            << true << tcp("127.0.0.1", 502) << std::vector<int>{1} << 0
            << QByteArray(
                   R"(<r><connection type="TCP" port="502" ip="127.0.0.1" time="now" active="True"/><language/><connection type="TCP" port="503" ip="127.0.0.1" time="45002"/><connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/></r>)")
            << 0;
        // Settings that match no entry, with no place marked, append a new connection that has the
        // day count and no mark.
        QTest::newRow("OK with new settings")
            << true << tcp("127.0.0.2", 502) << std::vector<int>{1} << -1
            << QByteArray(
                   R"(<r><connection type="TCP" port="502" ip="127.0.0.1" time="45001"/><language/><connection type="TCP" port="503" ip="127.0.0.1" time="45002"/><connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/><connection type="TCP" port="502" ip="127.0.0.2" time="now"/></r>)")
            << 3;
        // An empty host makes a confirmation change nothing, not even the marks, and the returned
        // node has no place.
        QTest::newRow("OK with TCP and no host")
            << true << tcp(QString(), 503) << std::vector<int>{} << 1
            << QByteArray(
                   R"(<r><connection type="TCP" port="502" ip="127.0.0.1" time="45001"/><language/><connection type="TCP" active="True" port="503" ip="127.0.0.1" time="45002"/><connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/></r>)")
            << -1;
        // Places 7, -2 and 9 name no entry, so the document is left as it was loaded.
        QTest::newRow("places beyond the history are ignored")
            << false << tcp("127.0.0.1", 503) << std::vector<int>{7, -2} << 9
            << QByteArray(
                   R"(<r><connection type="TCP" port="502" ip="127.0.0.1" time="45001"/><language/><connection type="TCP" active="True" port="503" ip="127.0.0.1" time="45002"/><connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45003"/></r>)")
            << -1;
    }
    void marksAndConfirmation()
    {
        QFETCH(bool, confirmed);
        QFETCH(ConnectionSettings, settings);
        QFETCH(std::vector<int>, unmarked);
        QFETCH(int, marked);
        QFETCH(QByteArray, history);
        QFETCH(int, opened);
        pugi::xml_document document;
        QVERIFY(document.load_string(History));
        const pugi::xml_node root = document.document_element();
        // A fixed moment makes the written time the same on every run.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        const pugi::xml_node node =
            CommitChoice(root, {confirmed, settings, unmarked, marked}, now);
        QByteArray text = rawText(root);
        // The day count written for that moment is replaced by "now", so the expected rows do not
        // depend on how DayCount counts.
        text.replace(DayCountText(DayCount(now)).toUtf8(), "now");
        QCOMPARE(text, history);
        QCOMPARE(HistoryIndexOf(root, node), opened);
    }
};

// Runs the slots under a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestConnectionChoice)
#include "tst_connectionchoice.moc"
