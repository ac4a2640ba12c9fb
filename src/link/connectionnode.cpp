/*
 * Turns the connection elements of the configuration root into ConnectionSettings and back, and
 * keeps them as the connection history. ReadConnection never throws: numbers that do not parse are
 * listed in the settings, and RequireNumbers or NumberError turn them into errors only when they
 * are needed. Nodes are matched in two ways: StoredAsWritten writes the settings into a scratch
 * node and compares attribute texts, while SameLink compares parsed values. ConfirmConnection ties
 * these together by finding or appending a node, trimming the history and stamping the time.
 */
#include "connectionnode.h"

#include "core/apperror.h"
#include "core/configfile.h"
#include "core/xmlattribute.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace Connection {

namespace {

QString text(const pugi::xml_node &node, const char *name, const QString &fallback)
{
    return ReadAttribute(node, name, fallback).toString();
}

bool hasAttribute(const pugi::xml_node &node, const char *name)
{
    return bool(node.attribute(name));
}

bool equalsAttribute(const pugi::xml_node &node, const char *name, const QString &value)
{
    // The presence check comes first, so a missing attribute never equals a value, not even an
    // empty one.
    return hasAttribute(node, name) && QString::fromUtf8(node.attribute(name).value()) == value;
}

bool equalsNumber(const pugi::xml_node &node, const char *name, int value)
{
    bool ok = false;
    // The text is trimmed before parsing, so a stored " 502" equals 502; a text that does not
    // parse never matches.
    const int stored = QString::fromUtf8(node.attribute(name).value()).trimmed().toInt(&ok);
    return hasAttribute(node, name) && ok && stored == value;
}

bool isOneOf(const QString &value, std::initializer_list<const char16_t *> accepted)
{
    return std::any_of(accepted.begin(), accepted.end(), [&value](const char16_t *candidate) {
        return value == QStringView(candidate);
    });
}

// The stored `time` texts are compared as texts, as older versions did.
QString timeText(const pugi::xml_node &node)
{
    return QString::fromUtf8(node.attribute("time").value());
}

} // namespace

QString AsciiUpper(const QString &value)
{
    QString upper = value;
    for (QChar &c : upper) {
        // Only a to z are shifted by 32 (for example 'a', 97, becomes 'A', 65), so the result does
        // not depend on the locale and a letter such as 'č' stays as it is.
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    }
    return upper;
}

bool IsConnectionNode(const pugi::xml_node &node)
{
    // Only elements count, and their names are compared after AsciiUpper, so "Connection" and
    // "CONNECTION" both qualify.
    return node.type() == pugi::node_element &&
           AsciiUpper(QString::fromUtf8(node.name())) == u"CONNECTION";
}

Kind KindOf(const pugi::xml_node &node)
{
    // A missing `type` reads as an empty text and gives Kind::Other.
    const QString type = AsciiUpper(text(node, "type", QString()));
    if (type == u"SERIAL")
        return Kind::Serial;
    if (type == u"TCP")
        return Kind::Tcp;
    return Kind::Other;
}

Parity ParityFromText(const QString &value)
{
    const QString v = AsciiUpper(value);
    // The lists hold what AsciiUpper produces: "Sudá" becomes "SUDá" and matches the third entry.
    // The digits follow the order of ParityItems. Any other text, including "Žádná", gives None.
    if (isOneOf(v, {u"EVEN", u"SUDÁ", u"SUDA", u"SUDá", u"1"}))
        return Parity::Even;
    if (isOneOf(v, {u"ODD", u"LICHÁ", u"LICHA", u"LICHá", u"2"}))
        return Parity::Odd;
    if (isOneOf(v, {u"MARK", u"ZNAČKA", u"ZNACKA", u"ZNAčKA", u"3"}))
        return Parity::Mark;
    if (isOneOf(v, {u"SPACE", u"MEZERA", u"4"}))
        return Parity::Space;
    return Parity::None;
}

StopBits StopBitsFromText(const QString &value)
{
    // The value is compared untrimmed; "1,5" and "1.5" cover both decimal separators, and anything
    // else, " 2" included, gives One.
    if (value == u"1,5" || value == u"1.5")
        return StopBits::OneAndHalf;
    if (value == u"2")
        return StopBits::Two;
    return StopBits::One;
}

FlowControl FlowControlFromText(const QString &value)
{
    const QString v = AsciiUpper(value);
    // "Xon/Xoff" becomes "XON/XOFF" here; the digits 1 to 3 follow the order of FlowControlItems.
    if (isOneOf(v, {u"XON/XOFF", u"SOFTWARE", u"XONXOFF", u"XON", u"1"}))
        return FlowControl::XonXoff;
    if (isOneOf(v, {u"RTS/CTS", u"RTS", u"CTS", u"2"}))
        return FlowControl::RtsCts;
    if (isOneOf(v, {u"DTR/DSR", u"DTR/RTS", u"DTR", u"DSR", u"3"}))
        return FlowControl::DtrDsr;
    return FlowControl::None;
}

int DataBitsItem(const QString &value)
{
    bool ok = false;
    const int bits = value.trimmed().toInt(&ok);
    // For example "6" gives item 2, while "8", "9" and "abc" all give item 4, which is 8 bits.
    return ok && bits >= 4 && bits <= 7 ? bits - 4 : 4;
}

QChar ParityLetter(Parity parity)
{
    switch (parity) {
    case Parity::Even:
        return u'E';
    case Parity::Odd:
        return u'O';
    case Parity::Mark:
        return u'M';
    case Parity::Space:
        return u'S';
    case Parity::None:
        break;
    }
    // None, and any value outside the enum, gives 'N'.
    return u'N';
}

namespace {

// A number of the node, listed as unreadable when it is no number.
std::optional<int> readNumber(const pugi::xml_node &node, const char *name, int fallback,
                              ConnectionSettings &settings)
{
    // A missing attribute gives the fallback without being listed; only text that is present but
    // does not parse is listed, an empty `port=""` included.
    if (!hasAttribute(node, name))
        return fallback;
    const QString value = QString::fromUtf8(node.attribute(name).value());
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (ok)
        return number;
    // The untrimmed text and the element's own name are kept for the error message.
    settings.unreadable.push_back(
        {QString::fromLatin1(name), value, QString::fromUtf8(node.name())});
    return std::nullopt;
}

LinkStatus statusFromText(const QString &value)
{
    // The comparison is case-sensitive; an unknown text reads as Untried, so WriteConnection later
    // drops it.
    if (value == u"connecting")
        return LinkStatus::Connecting;
    if (value == u"ok")
        return LinkStatus::Ok;
    if (value == u"error")
        return LinkStatus::Error;
    return LinkStatus::Untried;
}

QString statusText(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Connecting:
        return QStringLiteral("connecting");
    case LinkStatus::Ok:
        return QStringLiteral("ok");
    case LinkStatus::Error:
        return QStringLiteral("error");
    case LinkStatus::Untried:
        break;
    }
    return {};
}

void removeAttributes(pugi::xml_node node, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        node.remove_attribute(name);
}

} // namespace

ConnectionSettings ReadConnection(const pugi::xml_node &node)
{
    ConnectionSettings settings;
    settings.kind = KindOf(node);
    // The one `port` attribute serves both kinds. When it is missing, comNumber is -1 and tcpPort
    // is empty. When it is unreadable, both are the same, and the attribute is also listed.
    const std::optional<int> port = readNumber(node, "port", -1, settings);
    settings.comNumber = port.value_or(-1);
    if (hasAttribute(node, "port"))
        settings.tcpPort = port;
    // The rate stays optional: an unreadable rate becomes nothing, which WriteConnection writes as
    // empty text.
    settings.baudRate = readNumber(node, "baudrate", 9600, settings);
    // Unreadable data bits fall back to 8 but remain listed, so RequireNumbers still refuses them.
    settings.dataBits = readNumber(node, "databits", 8, settings).value_or(8);
    // Each default is the first item text, and that text parses back to None, One and None
    // respectively.
    settings.parity = ParityFromText(text(node, "parity", ParityItems.first()));
    settings.stopBits = StopBitsFromText(text(node, "stopbits", StopBitsItems.first()));
    settings.flowControl = FlowControlFromText(text(node, "flowcontrol", FlowControlItems.first()));
    settings.address = text(node, "ip", QString());
    settings.status = statusFromText(text(node, "status", QString()));
    return settings;
}

void WriteConnection(pugi::xml_node node, const ConnectionSettings &settings)
{
    // The call order gives the attribute order of a new node, which is what StoredAsWritten
    // compares.
    switch (settings.kind) {
    case Kind::Tcp:
        WriteAttribute(node, "type", QStringLiteral("TCP"));
        if (settings.tcpPort)
            WriteAttribute(node, "port", *settings.tcpPort);
        else
            node.remove_attribute("port");
        WriteAttribute(node, "ip", settings.address);
        // A node switched from serial to TCP keeps none of its serial values.
        removeAttributes(node, {"baudrate", "databits", "parity", "stopbits", "flowcontrol"});
        break;
    case Kind::Serial:
        WriteAttribute(node, "type", QStringLiteral("serial"));
        WriteAttribute(node, "port", settings.comNumber);
        // A rate left empty in the dialog is written empty.
        WriteAttribute(node, "baudrate",
                       settings.baudRate ? QString::number(*settings.baudRate) : QString());
        WriteAttribute(node, "databits", settings.dataBits);
        // The enum value indexes the item list, so each enum must keep the order of its list.
        WriteAttribute(node, "parity", ParityItems.at(int(settings.parity)));
        WriteAttribute(node, "stopbits", StopBitsItems.at(int(settings.stopBits)));
        WriteAttribute(node, "flowcontrol", FlowControlItems.at(int(settings.flowControl)));
        node.remove_attribute("ip");
        break;
    case Kind::Other:
        break;
    }
    // Status is written last, after the kind's attributes; a node of Kind::Other gets only this.
    if (settings.status == LinkStatus::Untried)
        node.remove_attribute("status");
    else
        WriteAttribute(node, "status", statusText(settings.status));
}

void RequireNumbers(const ConnectionSettings &settings)
{
    // Only the first is thrown, which is port, then baudrate, then databits, the order in which
    // ReadConnection reads them.
    if (!settings.unreadable.empty())
        throw NumberError(settings.unreadable.front());
}

std::optional<UnreadableNumber> Unreadable(const ConnectionSettings &settings,
                                           QStringView attribute)
{
    for (const UnreadableNumber &number : settings.unreadable) {
        if (number.attribute == attribute)
            return number;
    }
    return std::nullopt;
}

ConversionError NumberError(const UnreadableNumber &number)
{
    // The element is shown in angle brackets, for example "<connection>".
    return ConversionError::invalidInteger(number.text)
        .at(ConfigFilePath(), QStringLiteral("<%1>").arg(number.element), number.attribute);
}

bool SameLink(const ConnectionSettings &a, const ConnectionSettings &b)
{
    // Different kinds never match, and Kind::Other never matches even itself.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Tcp:
        return a.address == b.address && a.tcpPort == b.tcpPort;
    case Kind::Serial:
        return a.comNumber == b.comNumber && a.baudRate == b.baudRate && a.dataBits == b.dataBits &&
               a.parity == b.parity && a.stopBits == b.stopBits && a.flowControl == b.flowControl;
    case Kind::Other:
        break;
    }
    return false;
}

bool StoredAsWritten(const pugi::xml_node &node, const ConnectionSettings &settings)
{
    if (settings.kind == Kind::Other)
        return false;
    ConnectionSettings link = settings;
    // With the status Untried, WriteConnection writes no status, so a node's recorded status never
    // affects the match.
    link.status = LinkStatus::Untried;
    pugi::xml_document scratch;
    pugi::xml_node written = scratch.append_child("connection");
    WriteConnection(written, link);
    // Only the attributes that would be written are checked; extra ones on the node, such as
    // `time` or `status`, are ignored.
    for (const pugi::xml_attribute &attribute : written.attributes()) {
        const char *name = attribute.name();
        // Port numbers have always been compared as numbers.
        const bool matches =
            qstrcmp(name, "port") == 0
                ? equalsNumber(node, name, attribute.as_int())
                : equalsAttribute(node, name, QString::fromUtf8(attribute.value()));
        if (!matches)
            return false;
    }
    return true;
}

double DayCount(const QDateTime &local)
{
    static const QDate epoch(1899, 12, 30);
    const QTime time = local.time();
    // 86400000 is the number of milliseconds in a day, so a time at noon adds 0.5 to the whole
    // days since the epoch.
    return double(epoch.daysTo(local.date())) + time.msecsSinceStartOfDay() / 86400000.0;
}

QString DayCountText(double days)
{
    QString number = QString::number(days, 'g', 15);
    const QString separator = QLocale::system().decimalPoint();
    // Only a comma replaces the dot; under a comma locale 45000.5 is written "45000,5", and any
    // other separator leaves the dot.
    if (separator == u",")
        number.replace(u'.', u',');
    return number;
}

double ReadTime(const pugi::xml_node &node)
{
    QString value = ReadAttribute(node, "time", QStringLiteral("0"), true).toString();
    // Commas become dots before parsing in the C locale, so "45000,5" and "45000.5" both read as
    // 45000.5; text that does not parse gives 0.
    value.replace(u',', u'.');
    bool ok = false;
    const double days = QLocale::c().toDouble(value.trimmed(), &ok);
    return ok ? days : 0;
}

QString HistoryDisplayText(const pugi::xml_node &node)
{
    switch (KindOf(node)) {
    case Kind::Serial:
        // The line is built from the raw attribute texts, so an unreadable number shows as stored;
        // only parity is parsed, to its letter. The order is rate, parity, data bits, stop bits.
        return QStringLiteral("COM%1: %2,%3,%4,%5")
            .arg(text(node, "port", QStringLiteral("1")),
                 text(node, "baudrate", QStringLiteral("9600")),
                 QString(ParityLetter(ParityFromText(text(node, "parity", ParityItems.first())))),
                 text(node, "databits", QStringLiteral("8")),
                 text(node, "stopbits", QStringLiteral("1")));
    case Kind::Tcp:
        return text(node, "ip", QStringLiteral("unknown")) + u':' +
               text(node, "port", QStringLiteral("unknown"));
    case Kind::Other:
        break;
    }
    return QStringLiteral("Unknown");
}

QString LinkText(const ConnectionSettings &settings)
{
    switch (settings.kind) {
    case Kind::Serial:
        // A rate that is nothing leaves its slot empty, giving "COM3: ,N,8,1".
        return QStringLiteral("COM%1: %2,%3,%4,%5")
            .arg(settings.comNumber)
            .arg(settings.baudRate ? QString::number(*settings.baudRate) : QString())
            .arg(ParityLetter(settings.parity))
            .arg(settings.dataBits)
            .arg(StopBitsItems.at(int(settings.stopBits)));
    case Kind::Tcp:
        // A missing port shows as -1.
        return settings.address + u':' + QString::number(settings.tcpPort.value_or(-1));
    case Kind::Other:
        break;
    }
    return QStringLiteral("Unknown");
}

TNodeHistoryObject MakeHistoryEntry(const pugi::xml_node &node)
{
    TNodeHistoryObject entry{ReadTime(node), HistoryDisplayText(node), ReadConnection(node)};
    // False when the node's texts differ from what WriteConnection would write: for example
    // `type="tcp"` parses as TCP, but the written "TCP" is not the same text.
    entry.asWritten = StoredAsWritten(node, entry.settings);
    return entry;
}

std::vector<pugi::xml_node> ConnectionNodes(const pugi::xml_node &root)
{
    std::vector<pugi::xml_node> nodes;
    for (const pugi::xml_node &node : root.children()) {
        if (IsConnectionNode(node))
            nodes.push_back(node);
    }
    return nodes;
}

std::vector<TNodeHistoryObject> HistoryEntries(const pugi::xml_node &root)
{
    std::vector<TNodeHistoryObject> entries;
    for (const pugi::xml_node &node : ConnectionNodes(root))
        entries.push_back(MakeHistoryEntry(node));
    return entries;
}

int HistoryIndexOf(const pugi::xml_node &root, const pugi::xml_node &node)
{
    if (!node)
        return -1;
    const std::vector<pugi::xml_node> nodes = ConnectionNodes(root);
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    // The place counts connection nodes only, the same indexing ConnectionNodes gives Choice.
    return found == nodes.end() ? -1 : int(found - nodes.begin());
}

std::vector<std::size_t> NewestFirst(const std::vector<TNodeHistoryObject> &entries)
{
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // The stable sort keeps document order for equal times; a node without a time reads as 0 and
    // sorts last.
    std::stable_sort(order.begin(), order.end(), [&entries](std::size_t a, std::size_t b) {
        return entries[a].time > entries[b].time;
    });
    return order;
}

pugi::xml_node FindConnection(const pugi::xml_node &root, const ConnectionSettings &settings)
{
    for (const pugi::xml_node &node : ConnectionNodes(root)) {
        // The first match in document order wins, so a later duplicate is never returned.
        if (StoredAsWritten(node, settings))
            return node;
    }
    return {};
}

pugi::xml_node FindSameLink(const pugi::xml_node &root, const ConnectionSettings &settings)
{
    for (const pugi::xml_node &node : ConnectionNodes(root)) {
        // Each node is parsed here, and SameLink ignores status and unreadable texts.
        if (SameLink(ReadConnection(node), settings))
            return node;
    }
    return {};
}

namespace {

// Keeps the history at ten entries: the entry with the oldest time goes.
void removeOldestBeyondTen(pugi::xml_node root)
{
    int count = 0;
    pugi::xml_node oldest;
    for (const pugi::xml_node &node : root.children()) {
        if (!IsConnectionNode(node))
            continue;
        ++count;
        // Nodes without `time` are never candidates; if no node has one, nothing is removed, even
        // beyond ten.
        if (hasAttribute(node, "time") && (!oldest || timeText(node) < timeText(oldest)))
            oldest = node;
    }
    // At most one node goes per call, so a history of twelve drops to eleven.
    if (count > 10 && oldest)
        root.remove_child(oldest);
}

} // namespace

pugi::xml_node ConfirmConnection(pugi::xml_node root, const ConnectionSettings &settings,
                                 const QDateTime &now)
{
    // Only the exact written form is reused; the same link written differently gets a new node
    // appended.
    pugi::xml_node node = FindConnection(root, settings);
    if (!node) {
        // Such settings are never appended, but a node that already holds them can still be reused
        // above.
        if (settings.kind == Kind::Tcp && settings.address.isEmpty())
            return {};
        node = root.append_child("connection");
        ConnectionSettings link = settings;
        // A new node starts without a status, whatever status the settings carry.
        link.status = LinkStatus::Untried;
        WriteConnection(node, link);
        // The trimming runs before the time is written, so the new node has no time yet and cannot
        // be the one removed.
        removeOldestBeyondTen(root);
    }
    // Reused nodes are stamped too, which moves them to the top of NewestFirst.
    WriteAttribute(node, "time", DayCountText(DayCount(now)));
    return node;
}

pugi::xml_node LastGoodConnection(const pugi::xml_node &root)
{
    pugi::xml_node candidate;
    for (const pugi::xml_node &node : ConnectionNodes(root)) {
        // Only nodes whose last opening went well are considered.
        if (ReadConnection(node).status != LinkStatus::Ok)
            continue;
        // The strict comparison keeps the earlier of equal times; an untimed node reads as "",
        // which is less than any text, so a timed node replaces it.
        if (!candidate || timeText(candidate) < timeText(node))
            candidate = node;
    }
    return candidate;
}

} // namespace Connection
