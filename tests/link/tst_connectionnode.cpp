/*
 * Tests how connection settings are parsed from text aliases, read from and written to pugixml
 * connection nodes, shown as history text, and kept as a ten-entry history. Reading fills
 * ConnectionSettings with defaults and records each number it cannot parse in unreadable, which
 * RequireNumbers turns into a ConversionError. Writing is checked byte for byte and then read
 * back. Each test builds its own document from a literal, so no state is shared between tests.
 */
#include "core/apperror.h"
#include "link/connectionnode.h"

#include <QDir>
#include <QTest>

#include <sstream>

using namespace Connection;
using namespace Qt::StringLiterals;

// Needed so that ConnectionSettings can be a QTest data column in writingANode_data.
Q_DECLARE_METATYPE(ConnectionSettings)

namespace {
// The load result is ignored; malformed XML leaves no document element, and an empty node is
// returned. The returned node points into document, so the caller's document must outlive it.
pugi::xml_node parse(pugi::xml_document &document, const char *xml)
{
    document.load_string(xml);
    return document.document_element();
}

// Only kind and port are set; every other field keeps the default that ConnectionSettings gives
// it.
ConnectionSettings serialSettings(int port)
{
    ConnectionSettings settings;
    settings.kind = Kind::Serial;
    settings.comNumber = port;
    return settings;
}

ConnectionSettings tcpSettings(const QString &address, int port)
{
    ConnectionSettings settings;
    settings.kind = Kind::Tcp;
    settings.address = address;
    settings.tcpPort = port;
    return settings;
}

// format_raw prints without indentation or line breaks, so the expected strings in
// writingANode_data must match attribute order and text exactly.
QByteArray rawText(const pugi::xml_node &node)
{
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    return QByteArray::fromStdString(text.str());
}
} // namespace

class TestConnectionNode : public QObject
{
    Q_OBJECT

private slots:
    // Rows that test only one parser put 0 in the other column, so that parser must return the
    // enum value 0 for that text. Case is ignored even for accented letters (sudá, Sudá, SUDÁ).
    // Number texts are read by both parsers: "1" gives Even and XonXoff, "3" gives Mark and
    // DtrDsr.
    void aliases_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("flow");
        QTest::newRow("sudá") << QString::fromUtf8("sudá") << int(Parity::Even) << 0;
        QTest::newRow("Sudá") << QString::fromUtf8("Sudá") << int(Parity::Even) << 0;
        QTest::newRow("SUDÁ") << QString::fromUtf8("SUDÁ") << int(Parity::Even) << 0;
        QTest::newRow("even") << "even" << int(Parity::Even) << 0;
        QTest::newRow("1") << "1" << int(Parity::Even) << int(FlowControl::XonXoff);
        QTest::newRow("Lichá") << QString::fromUtf8("Lichá") << int(Parity::Odd) << 0;
        QTest::newRow("značka") << QString::fromUtf8("značka") << int(Parity::Mark) << 0;
        QTest::newRow("Mezera") << "Mezera" << int(Parity::Space) << 0;
        QTest::newRow("4") << "4" << int(Parity::Space) << 0;
        QTest::newRow("other word") << "weird" << int(Parity::None) << 0;
        QTest::newRow("Xon/Xoff") << "Xon/Xoff" << 0 << int(FlowControl::XonXoff);
        QTest::newRow("software") << "software" << 0 << int(FlowControl::XonXoff);
        QTest::newRow("Rts/Cts") << "Rts/Cts" << 0 << int(FlowControl::RtsCts);
        QTest::newRow("cts") << "cts" << 0 << int(FlowControl::RtsCts);
        QTest::newRow("Dtr/Dsr") << "Dtr/Dsr" << 0 << int(FlowControl::DtrDsr);
        QTest::newRow("DTR/RTS") << "DTR/RTS" << 0 << int(FlowControl::DtrDsr);
        QTest::newRow("3") << "3" << int(Parity::Mark) << int(FlowControl::DtrDsr);
    }
    void aliases()
    {
        QFETCH(QString, value);
        QFETCH(int, parity);
        QFETCH(int, flow);
        // Cast to int because the data columns are int.
        QCOMPARE(int(ParityFromText(value)), parity);
        QCOMPARE(int(FlowControlFromText(value)), flow);
    }

    // Only exact texts match: "1.50" and "3" fall back to One. DataBitsItem returns a position, 1
    // for "5", and 4 both for "9" and for text it cannot read.
    void stopAndDataBits()
    {
        QCOMPARE(StopBitsFromText("1.5"), StopBits::OneAndHalf);
        QCOMPARE(StopBitsFromText("1,5"), StopBits::OneAndHalf);
        QCOMPARE(StopBitsFromText("1.50"), StopBits::One);
        QCOMPARE(StopBitsFromText("3"), StopBits::One);
        QCOMPARE(StopBitsFromText("2"), StopBits::Two);
        QCOMPARE(DataBitsItem("5"), 1);
        QCOMPARE(DataBitsItem("9"), 4);
        QCOMPARE(DataBitsItem("x"), 4);
    }

    // Every value with the default each reader has always taken; a number
    // that is none is kept as written, and opening refuses it.
    void readingANode()
    {
        pugi::xml_document document;
        // The upper-case CONNECTION element is still found by ConnectionNodes, as nodes[0]. The
        // five nodes are returned in document order.
        const pugi::xml_node root = parse(document, R"(<r>
            <CONNECTION type="serial" port="3" baudrate="14400" databits="9" parity="Sudá" stopbits="2" flowcontrol="Rts/Cts" status="ok"/>
            <connection type="Serial"/>
            <connection type="serial" port="x" baudrate="fast" databits=""/>
            <connection type="tcp" ip="127.0.0.1" port=" 502 " status="connecting"/>
            <connection type="TCP" status="weird"/></r>)");
        const std::vector<pugi::xml_node> nodes = ConnectionNodes(root);
        const ConnectionSettings custom = ReadConnection(nodes[0]);
        QCOMPARE(custom.kind, Kind::Serial);
        QCOMPARE(custom.comNumber, 3);
        QCOMPARE(custom.baudRate, std::optional<int>(14400));
        // Nine data bits are kept as read, even though DataBitsItem has no item for 9.
        QCOMPARE(custom.dataBits, 9);
        QCOMPARE(custom.parity, Parity::Even);
        QCOMPARE(custom.stopBits, StopBits::Two);
        QCOMPARE(custom.flowControl, FlowControl::RtsCts);
        QCOMPARE(custom.status, LinkStatus::Ok);
        QVERIFY(custom.unreadable.empty());

        ConnectionSettings defaults;
        defaults.kind = Kind::Serial;
        QCOMPARE(ReadConnection(nodes[1]), defaults);

        // Each unreadable number gets its own fallback: port -1, rate none, data bits 8. Each is
        // recorded as attribute, text and element name, in attribute order. An empty databits text
        // counts as unreadable too.
        const ConnectionSettings unreadable = ReadConnection(nodes[2]);
        QCOMPARE(unreadable.comNumber, -1);
        QCOMPARE(unreadable.baudRate, std::nullopt);
        QCOMPARE(unreadable.dataBits, 8);
        QCOMPARE(unreadable.unreadable,
                 (std::vector<UnreadableNumber>{{"port", "x", "connection"},
                                                {"baudrate", "fast", "connection"},
                                                {"databits", "", "connection"}}));
        // Unreadable looks an entry up by attribute name and returns an empty result when there is
        // none.
        QCOMPARE(Unreadable(unreadable, u"baudrate")->text, "fast");
        QVERIFY(!Unreadable(custom, u"port"));
        // The message names the file and the attribute, so that the user
        // can find the value.
        QVERIFY_THROWS_EXCEPTION(ConversionError, RequireNumbers(unreadable));
        // The message names only port, the first entry, and gives config.xml as an absolute path
        // in the current folder.
        try {
            RequireNumbers(unreadable);
        } catch (const ConversionError &error) {
            QCOMPARE(
                error.message(),
                u"'x' is not a valid integer value (%1: attribute \"port\" of <connection>)"_s.arg(
                    QDir::current().absoluteFilePath("config.xml")));
        }

        // The spaces around " 502 " are ignored when the port is read.
        const ConnectionSettings tcp = ReadConnection(nodes[3]);
        QCOMPARE(tcp.kind, Kind::Tcp);
        QCOMPARE(tcp.address, QString("127.0.0.1"));
        QCOMPARE(tcp.tcpPort, std::optional<int>(502));
        QCOMPARE(tcp.status, LinkStatus::Connecting);
        // An unknown status text reads as Untried, and a missing TCP port as none.
        const ConnectionSettings bare = ReadConnection(nodes[4]);
        QCOMPARE(bare.tcpPort, std::nullopt);
        QCOMPARE(bare.status, LinkStatus::Untried);
    }

    // Settings are written as the dialog always wrote them, and read back
    // the same; the other kind's attributes go, the rest stays.
    void writingANode_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<ConnectionSettings>("settings");
        QTest::addColumn<QByteArray>("after");
        // The expected output shows the texts the writer uses: "Značka" for Mark, "1,5" for one
        // and a half stop bits, lower-case "serial" but "TCP".
        ConnectionSettings serial = serialSettings(7);
        serial.baudRate = 115200;
        serial.dataBits = 7;
        serial.parity = Parity::Mark;
        serial.stopBits = StopBits::OneAndHalf;
        serial.flowControl = FlowControl::DtrDsr;
        QTest::newRow("new serial")
            << QByteArray("<connection/>") << serial
            << QByteArray(
                   R"(<connection type="serial" port="7" baudrate="115200" databits="7" parity="Značka" stopbits="1,5" flowcontrol="Dtr/Dsr"/>)");
        // A missing rate is written as an empty attribute. The defaults are written as databits 8,
        // parity "Žádná", stop bits 1 and flow "Žádné".
        ConnectionSettings emptyRate = serialSettings(0);
        emptyRate.baudRate = std::nullopt;
        QTest::newRow("rate left empty")
            << QByteArray("<connection/>") << emptyRate
            << QByteArray(
                   R"(<connection type="serial" port="0" baudrate="" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné"/>)");
        QTest::newRow("new TCP") << QByteArray("<connection/>") << tcpSettings("127.0.0.1", 10001)
                                 << QByteArray(
                                        R"(<connection type="TCP" port="10001" ip="127.0.0.1"/>)");
        // Switching kinds removes the serial-only attributes and keeps time and active in place.
        // The port is overwritten where it stands, and ip and status are appended. With the
        // default status, as in the rows above, no status attribute appears.
        ConnectionSettings failed = tcpSettings("127.0.0.2", 502);
        failed.status = LinkStatus::Error;
        QTest::newRow("serial becomes TCP")
            << QByteArray(
                   R"(<connection type="serial" port="3" baudrate="9600" databits="8" parity="Sudá" stopbits="1" flowcontrol="Žádné" time="45000" active="True"/>)")
            << failed
            << QByteArray(
                   R"(<connection type="TCP" port="502" time="45000" active="True" ip="127.0.0.2" status="error"/>)");
    }
    void writingANode()
    {
        QFETCH(QByteArray, before);
        QFETCH(ConnectionSettings, settings);
        QFETCH(QByteArray, after);
        pugi::xml_document document;
        pugi::xml_node node = parse(document, before.constData());
        WriteConnection(node, settings);
        QCOMPARE(rawText(node), after);
        // The round trip must keep kind, link and status. StoredAsWritten then confirms that the
        // node holds exactly the texts the writer produces.
        ConnectionSettings read = ReadConnection(node);
        read.unreadable.clear(); // an empty rate reads as a rate that is none
        QCOMPARE(read.kind, settings.kind);
        QVERIFY(SameLink(read, settings));
        QCOMPARE(read.status, settings.status);
        QVERIFY(StoredAsWritten(node, settings));
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("text");
        // The format is COM, port, then rate, parity letter, data bits and stop bits. Missing
        // serial values show as 1, 9600, 8 and 1, and "mark" is shown as M.
        QTest::newRow("serial")
            << R"(<connection type="Serial" port="1" baudrate="9600" parity="Žádná" databits="8" stopbits="1"/>)"
            << "COM1: 9600,N,8,1";
        QTest::newRow("serial defaults") << R"(<connection type="serial" parity="mark"/>)"
                                         << "COM1: 9600,M,8,1";
        QTest::newRow("tcp") << R"(<connection type="tcp" ip="192.168.1.254" port="10001"/>)"
                             << "192.168.1.254:10001";
        // A TCP node without ip or port shows "unknown" for each; a type that is neither serial
        // nor TCP gives "Unknown".
        QTest::newRow("tcp without address") << R"(<connection type="TCP"/>)"
                                             << "unknown:unknown";
        QTest::newRow("other") << R"(<connection type="modem"/>)"
                               << "Unknown";
    }
    void displayText()
    {
        QFETCH(QString, xml);
        QFETCH(QString, text);
        pugi::xml_document document;
        QCOMPARE(HistoryDisplayText(parse(document, xml.toUtf8().constData())), text);
    }

    void timeReadsUnderEitherSeparator()
    {
        pugi::xml_document document;
        const pugi::xml_node root = parse(
            document,
            R"(<r><connection time="45678,25"/><connection time="45678.25"/><connection/></r>)");
        // Either a comma or a dot may separate the fraction, and a missing time reads as 0.
        QCOMPARE(ReadTime(root.first_child()), 45678.25);
        QCOMPARE(ReadTime(root.first_child().next_sibling()), 45678.25);
        QCOMPARE(ReadTime(root.last_child()), 0.0);
        // Days count from midnight on 30 December 1899: the 31st at 06:00 is one day plus a
        // quarter, 1.25.
        QCOMPARE(DayCount(QDateTime(QDate(1899, 12, 31), QTime(6, 0))), 1.25);
        // The separator written depends on the locale, so either form is accepted.
        const QString written = DayCountText(45678.25);
        QVERIFY(written == "45678.25" || written == "45678,25");
    }

    // Confirming a new connection appends it; the eleventh removes the
    // oldest; an equal one only gets a new time.
    void historyKeepsTenEntries()
    {
        pugi::xml_document document;
        // The presets element must survive every change to the history.
        pugi::xml_node root = parse(document, "<tarvel_terminal><presets/></tarvel_terminal>");
        const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
        // Ports 1 to 10 are confirmed a minute apart, so port 1 has the oldest time.
        for (int port = 1; port <= 10; ++port)
            QVERIFY(ConfirmConnection(root, serialSettings(port), start.addSecs(60 * port)));
        QCOMPARE(HistoryEntries(root).size(), 10u);

        // Confirming settings equal to an entry adds nothing. It returns that node, which becomes
        // the newest because of its later time.
        const pugi::xml_node again =
            ConfirmConnection(root, serialSettings(5), start.addSecs(3600));
        QCOMPARE(HistoryEntries(root).size(), 10u);
        QCOMPARE(ConnectionNodes(root).at(NewestFirst(HistoryEntries(root)).front()), again);

        // The eleventh distinct entry keeps the count at 10 by dropping COM1, the oldest. The TCP
        // entry is now newest and COM5, refreshed at 3600 s, comes second.
        ConfirmConnection(root, tcpSettings("127.0.0.1", 10001), start.addSecs(7200));
        const auto entries = HistoryEntries(root);
        const auto lines = NewestFirst(entries);
        QCOMPARE(entries.size(), 10u);
        QCOMPARE(entries[lines[0]].text, QString("127.0.0.1:10001"));
        QCOMPARE(entries[lines[0]].lineKind(), Kind::Tcp);
        QCOMPARE(entries[lines[1]].text, QString("COM5: 9600,N,8,1"));
        for (const auto &entry : entries)
            QVERIFY(entry.text != "COM1: 9600,N,8,1");
        QVERIFY(root.child("presets"));

        // Settings without an address are refused and give a null node.
        QVERIFY(!ConfirmConnection(root, tcpSettings(QString(), 10001), start));
    }

    // Only nodes that hold the settings as written are found: the type and
    // every text as written, the port as a number, no attribute missing. (A
    // TCP node without a port holds its own settings as written, but no
    // settings with a port.)
    void matchingComparesExactTexts()
    {
        pugi::xml_document document;
        // Nodes 0 and 1 differ from the writer's texts ("Serial", "none"). Node 2's "02" still
        // reads as port 2, so it is the one found. The TCP node lacks a port, so settings with
        // port 0 find nothing.
        const pugi::xml_node root = parse(document, R"(<r>
            <connection type="Serial" port="2" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné"/>
            <connection type="serial" port="2" baudrate="9600" databits="8" parity="none" stopbits="1" flowcontrol="Žádné"/>
            <connection type="serial" port="02" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné"/>
            <connection type="TCP" ip="127.0.0.1"/></r>)");
        const std::vector<pugi::xml_node> nodes = ConnectionNodes(root);
        QCOMPARE(FindConnection(root, serialSettings(2)), nodes[2]);
        QVERIFY(!FindConnection(root, tcpSettings("127.0.0.1", 0)));
        const std::vector<TNodeHistoryObject> entries = HistoryEntries(root);
        QCOMPARE((std::vector<bool>{entries[0].asWritten, entries[1].asWritten,
                                    entries[2].asWritten, entries[3].asWritten}),
                 (std::vector<bool>{false, false, true, true}));
        // SameLink ignores how the texts are written: entries 0 and 2 are the same link, while
        // serial and TCP are not.
        QVERIFY(SameLink(entries[0].settings, entries[2].settings));
        QVERIFY(!SameLink(entries[0].settings, entries[3].settings));
        // The result is the position among the connection nodes, or -1 for a node that is not one
        // of them, including the root and a null node.
        QCOMPARE(HistoryIndexOf(root, nodes[3]), 3);
        QCOMPARE(HistoryIndexOf(root, root), -1);
        QCOMPARE(HistoryIndexOf(root, {}), -1);
    }

    void lastGoodConnection()
    {
        pugi::xml_document document;
        const pugi::xml_node root = parse(document, R"(<r>
            <connection id="a" status="ok" time="100"/>
            <connection id="b" status="error" time="300"/>
            <connection id="c" status="ok" time="200"/>
            <connection id="d" status="ok" time="200"/>
            <other status="ok" time="900"/>
            <connection id="e" status="connecting" time="400"/></r>)");
        // Among connection nodes with status "ok", the latest time wins. On a tie the earlier node
        // wins (c over d). The other element is ignored despite its time of 900.
        QCOMPARE(std::string(LastGoodConnection(root).attribute("id").value()), std::string("c"));
        pugi::xml_document empty;
        // "OK" in upper case is not taken as a good status here.
        QVERIFY(!LastGoodConnection(parse(empty, R"(<r><connection status="OK"/></r>)")));
    }
};

// Runs the tests with a QCoreApplication instead of a GUI application.
QTEST_GUILESS_MAIN(TestConnectionNode)
#include "tst_connectionnode.moc"
