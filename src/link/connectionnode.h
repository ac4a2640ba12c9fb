#pragma once

#include "core/apperror.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include <pugixml.hpp>

// A connection node: one `connection` element of the configuration root that
// is at once a link's settings, an entry of the connection history and the
// record of the last attempt to open it. Every value is read from its
// attribute with its own default; aliases of older files are accepted.
namespace Connection {

enum class Kind : quint8
{
    Serial = 0,
    Tcp = 1,
    Other = 2
};
enum class Parity
{
    None,
    Even,
    Odd,
    Mark,
    Space
};
enum class StopBits
{
    One,
    OneAndHalf,
    Two
};
enum class FlowControl
{
    None,
    XonXoff,
    RtsCts,
    DtrDsr
};

// The texts the connection dialog offers and writes, in item order.
inline const QStringList BaudRateItems = {QStringLiteral("110"),   QStringLiteral("300"),
                                          QStringLiteral("1200"),  QStringLiteral("2400"),
                                          QStringLiteral("4800"),  QStringLiteral("9600"),
                                          QStringLiteral("19200"), QStringLiteral("38400"),
                                          QStringLiteral("57600"), QStringLiteral("115200")};
inline const QStringList DataBitsItems = {QStringLiteral("4"), QStringLiteral("5"),
                                          QStringLiteral("6"), QStringLiteral("7"),
                                          QStringLiteral("8")};
inline const QStringList ParityItems = {QStringLiteral("Žádná"), QStringLiteral("Sudá"),
                                        QStringLiteral("Lichá"), QStringLiteral("Značka"),
                                        QStringLiteral("Mezera")};
inline const QStringList StopBitsItems = {QStringLiteral("1"), QStringLiteral("1,5"),
                                          QStringLiteral("2")};
inline const QStringList FlowControlItems = {QStringLiteral("Žádné"), QStringLiteral("Xon/Xoff"),
                                             QStringLiteral("Rts/Cts"), QStringLiteral("Dtr/Dsr")};

// Letters a to z upper-cased; accented letters keep their case.
[[nodiscard]] QString AsciiUpper(const QString &text);

[[nodiscard]] bool IsConnectionNode(const pugi::xml_node &node);
[[nodiscard]] Kind KindOf(const pugi::xml_node &node);

[[nodiscard]] Parity ParityFromText(const QString &text);
[[nodiscard]] StopBits StopBitsFromText(const QString &text);
[[nodiscard]] FlowControl FlowControlFromText(const QString &text);
// The dialog's data-bits item (0 to 4 for 4 to 8 bits): anything else is 8.
[[nodiscard]] int DataBitsItem(const QString &text);
[[nodiscard]] QChar ParityLetter(Parity parity);

// How the last attempt to open a link went, as its node records it.
enum class LinkStatus
{
    Untried,
    Connecting,
    Ok,
    Error
};

// A number of a node that is no number: the attribute, its text and the
// node's name, so that whoever needs the number can say which.
struct UnreadableNumber
{
    QString attribute;
    QString text;
    QString element;
    friend bool operator==(const UnreadableNumber &, const UnreadableNumber &) = default;
};

// The settings of one link as its connection node holds them, with the
// defaults every reader has taken for what the node leaves out. Serial and
// TCP values are both read from any node; `kind` says which apply.
struct ConnectionSettings
{
    Kind kind = Kind::Other;

    // Serial line.
    int comNumber = -1; // -1 when the node names no port
    // Nothing when the node's rate is no number: the dialog's rate left empty.
    std::optional<int> baudRate = 9600;
    int dataBits = 8; // a port takes 4 to 8; any other number leaves its own
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flowControl = FlowControl::None;

    // TCP: the address as typed (a numeric IPv4 address) and the port.
    QString address;
    std::optional<int> tcpPort; // nothing when the node names none (opening takes 2048)

    LinkStatus status = LinkStatus::Untried;

    // The numbers the node holds that are no numbers, in the order port,
    // baudrate, databits. Such a link cannot be opened.
    std::vector<UnreadableNumber> unreadable;

    friend bool operator==(const ConnectionSettings &, const ConnectionSettings &) = default;
};

// The one place where a connection node becomes settings. Never throws: a
// number that cannot be read is listed in `unreadable`.
[[nodiscard]] ConnectionSettings ReadConnection(const pugi::xml_node &node);
// Makes the node hold the settings as the connection dialog writes them: a
// TCP node `type`, `port`, `ip`; a serial node `type`, `port`, `baudrate`,
// `databits`, `parity`, `stopbits`, `flowcontrol`, each in that order when
// new; then `status` unless untried. Attributes of the other kind go. A
// node of another kind keeps its own and gets only its status.
void WriteConnection(pugi::xml_node node, const ConnectionSettings &settings);
// Throws the number's error (see NumberError) for the first number of the
// settings that is no number; does nothing when all are.
void RequireNumbers(const ConnectionSettings &settings);
// The attribute when it is among the unreadable numbers.
[[nodiscard]] std::optional<UnreadableNumber> Unreadable(const ConnectionSettings &settings,
                                                         QStringView attribute);
// "'x' is not a valid integer value", with config.xml, the attribute and
// the element where it stands.
[[nodiscard]] ConversionError NumberError(const UnreadableNumber &number);

// Whether both describe the same link: the kind and that kind's values.
// The status and unreadable texts do not count.
[[nodiscard]] bool SameLink(const ConnectionSettings &a, const ConnectionSettings &b);
// Whether the node holds the settings exactly as WriteConnection writes
// them: every attribute there with the same text, the port as a number. A
// missing attribute never matches; a node of another kind matches nothing.
[[nodiscard]] bool StoredAsWritten(const pugi::xml_node &node, const ConnectionSettings &settings);

// Days since 30 December 1899, with the time of day as the fraction.
[[nodiscard]] double DayCount(const QDateTime &local);
// A day count as written: up to 15 significant digits and the user's
// decimal separator.
[[nodiscard]] QString DayCountText(double days);
// The node's `time` as a number, read under either decimal separator; 0
// when it is missing or not a number.
[[nodiscard]] double ReadTime(const pugi::xml_node &node);

// The line of the history list for a node.
[[nodiscard]] QString HistoryDisplayText(const pugi::xml_node &node);
// The settings as the history shows a node: "COM5: 19200,N,8,1" or
// "127.0.0.1:502".
[[nodiscard]] QString LinkText(const ConnectionSettings &settings);

// One entry of the connection history, as the dialog shows it.
struct TNodeHistoryObject
{
    double time = 0;
    QString text;
    ConnectionSettings settings;
    // Whether the node holds its settings as the dialog writes them: only
    // then do equal settings in the dialog find it.
    bool asWritten = false;

    // The kind the line shows: a node of another kind shows as serial.
    [[nodiscard]] Kind lineKind() const
    {
        return settings.kind == Kind::Tcp ? Kind::Tcp : Kind::Serial;
    }
};
[[nodiscard]] TNodeHistoryObject MakeHistoryEntry(const pugi::xml_node &node);

// The connection nodes of a root, in document order.
[[nodiscard]] std::vector<pugi::xml_node> ConnectionNodes(const pugi::xml_node &root);
// Their history entries, in the same order.
[[nodiscard]] std::vector<TNodeHistoryObject> HistoryEntries(const pugi::xml_node &root);
// The place of the node among the connection nodes; -1 when it is none.
[[nodiscard]] int HistoryIndexOf(const pugi::xml_node &root, const pugi::xml_node &node);
// The entries' places in the order the history lists them: newest first,
// equal times in document order.
[[nodiscard]] std::vector<std::size_t> NewestFirst(const std::vector<TNodeHistoryObject> &entries);

// The first connection node of the root that holds the settings as
// written, or none.
[[nodiscard]] pugi::xml_node FindConnection(const pugi::xml_node &root,
                                            const ConnectionSettings &settings);
// The first connection node of the root that describes the same link (see
// SameLink), however it is written, or none.
[[nodiscard]] pugi::xml_node FindSameLink(const pugi::xml_node &root,
                                          const ConnectionSettings &settings);

// Confirms settings chosen in the dialog: reuses the first node that holds
// them or appends a new one (the history keeps at most ten; the oldest
// goes), and stamps its time. Returns the node, or none for TCP settings
// without an address that no node holds.
pugi::xml_node ConfirmConnection(pugi::xml_node root, const ConnectionSettings &settings,
                                 const QDateTime &now);

// The connection to reopen at start: the newest whose last opening went
// well, the first of equal times; none when there is no such node.
[[nodiscard]] pugi::xml_node LastGoodConnection(const pugi::xml_node &root);

} // namespace Connection
