/*
 * Builds the answers that the extcap protocol gives Wireshark, and reads the arguments Wireshark
 * runs the program with. ParseExtcapArguments turns the command line into an ExtcapRequest. The
 * query answers are put together from line(), which writes a keyword and then each field in
 * braces. ExtcapRecorderArguments turns a capture request into the recorder's command line. Every
 * interface name starts with prefix(), and ExtcapConfig and ExtcapRecorderArguments tell the forms
 * listed by ExtcapInterfaces apart by these names, so a change to one name helper reaches all
 * three.
 */
#include "extcap.h"

#include "core/appversion.h"
#include "link/portmapping.h"
#include "session/tapserver.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString prefix()
{
    return u"tarvel-"_s;
}

QString productName()
{
    return u"Tarvel Terminál"_s;
}

QString windowInterface()
{
    return prefix() + u"window"_s;
}

QString tcpInterface()
{
    return prefix() + u"tcp"_s;
}

QString portInterface(int number)
{
    // For port 3 this is the prefix followed by COM3, and ExtcapRecorderArguments cuts the prefix
    // off again to pass COM3 to --serial.
    return prefix() + u"COM%1"_s.arg(number);
}

QString deviceInterfacePrefix()
{
    // The device path follows the colon, and ExtcapRecorderArguments passes that path to --serial.
    return prefix() + u"device:"_s;
}

// A line of the protocol: the keyword, then each field in braces.
QString line(const QString &keyword, const QList<std::pair<QString, QString>> &fields)
{
    // For example, line("dlt", {{"number", "252"}}) gives "dlt {number=252}" and a newline. Values
    // go in exactly as given.
    QString text = keyword + u' ';
    for (const auto &[name, value] : fields)
        text += u"{%1=%2}"_s.arg(name, value);
    return text + u'\n';
}

bool hasMappingEntry(int number)
{
    // A broken symlink still counts, because exists() follows the link and reports false for a
    // missing target while isSymLink() stays true.
    const QFileInfo entry(QDir(PortMappingFolder()).filePath(u"COM%1"_s.arg(number)));
    return entry.exists() || entry.isSymLink();
}

QString portDisplay(const PortListEntry &port)
{
    // Port 3 with a path gives the product name, then ": COM 3 (path)". With no path, the
    // parenthesis is left out.
    QString text = u"%1: COM %2"_s.arg(productName()).arg(port.number);
    if (!port.path.isEmpty())
        text += u" (%1)"_s.arg(port.path);
    return text;
}

// A selector of the recorder's option, its values as the option takes
// them, the first the default.
QString selector(int number, const QString &option, const QString &display,
                 const QStringList &values)
{
    // One arg line carries the option as --option, then there is one value line per choice. Only a
    // value equal to the first in the list is marked as the default. selector(3, "stop-bits", …,
    // {"1", "1.5", "2"}) gives an arg line numbered 3, then three value lines for arg 3, with "1"
    // as the default.
    QString text = line(u"arg"_s, {{u"number"_s, QString::number(number)},
                                   {u"call"_s, u"--"_s + option},
                                   {u"display"_s, display},
                                   {u"type"_s, u"selector"_s}});
    for (const QString &value : values) {
        QList<std::pair<QString, QString>> fields{
            {u"arg"_s, QString::number(number)}, {u"value"_s, value}, {u"display"_s, value}};
        if (value == values.first())
            fields.append({u"default"_s, u"true"_s});
        text += line(u"value"_s, fields);
    }
    return text;
}

} // namespace

bool IsWindowInterface(const QString &interface)
{
    return interface == windowInterface();
}

ExtcapRequest ParseExtcapArguments(const QStringList &arguments)
{
    ExtcapRequest request;
    // The lambda marks the request failed with the reason and returns a copy, so each check can
    // return its result at once.
    const auto fail = [&request](const QString &reason) {
        request.query = ExtcapRequest::Query::Fail;
        request.error = reason;
        return request;
    };
    // Records whether any of the four query options came. When several are given, the last one
    // wins, because each overwrites request.query.
    bool asked = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Consumes the next argument by moving i forward, or gives an empty string when none is
        // left. A --fifo given last therefore leaves fifo empty, and a capture then fails.
        const auto value = [&]() -> QString {
            return i + 1 < arguments.size() ? arguments.at(++i) : QString();
        };
        const auto ask = [&](ExtcapRequest::Query query) {
            request.query = query;
            asked = true;
        };
        if (argument == u"--extcap-interfaces")
            ask(ExtcapRequest::Query::Interfaces);
        else if (argument == u"--extcap-dlts")
            ask(ExtcapRequest::Query::Dlts);
        else if (argument == u"--extcap-config")
            ask(ExtcapRequest::Query::Config);
        else if (argument == u"--capture")
            ask(ExtcapRequest::Query::Capture);
        else if (argument == u"--extcap-interface")
            request.interface = value();
        else if (argument == u"--fifo")
            request.fifo = value();
        else if (argument.startsWith(u"--extcap-version") ||
                 argument == u"--extcap-capture-filter" || argument == u"--extcap-control-in" ||
                 argument == u"--extcap-control-out") {
            // These protocol options are ignored. In the separate "--name value" form their value
            // is skipped as well, while "--name=value" is a single argument.
            if (!argument.contains(u'='))
                value();
        } else if (argument.startsWith(u"--")) {
            // Any other option goes to the recorder. Its value is taken along only when it is a
            // separate argument that does not start with "--". "--baud 115200" keeps both items,
            // "--baud=115200" is one, and "--flow --parity" keeps only --flow here.
            request.linkArguments << argument;
            if (!argument.contains(u'=') && i + 1 < arguments.size() &&
                !arguments.at(i + 1).startsWith(u"--"))
                request.linkArguments << value();
        } else {
            return fail(u"Unexpected argument '%1'."_s.arg(argument));
        }
    }
    // The checks run in order: first a query, then an interface for every query except the
    // interface list, then a fifo for a capture.
    if (!asked)
        return fail(u"Give --extcap-interfaces, --extcap-dlts, --extcap-config or --capture."_s);
    if (request.query != ExtcapRequest::Query::Interfaces && request.interface.isEmpty())
        return fail(u"--extcap-interface is missing."_s);
    if (request.query == ExtcapRequest::Query::Capture && request.fifo.isEmpty())
        return fail(u"--fifo is missing."_s);
    return request;
}

QString ExtcapInterfaces()
{
    QString text =
        line(u"extcap"_s, {{u"version"_s, GetAppVersion()}, {u"display"_s, productName()}});
    // Holds the canonical paths of the numbered ports whose device is present. The serial-device
    // loop then skips a device already listed under its number, even when it is reached through a
    // symlink.
    QSet<QString> reached;
    for (const PortListEntry &port : AvailablePorts()) {
        // A port with neither a present device nor a mapping entry of its own is not offered.
        if (!port.present && !hasMappingEntry(port.number))
            continue;
        if (port.present)
            reached.insert(QFileInfo(port.path).canonicalFilePath());
        text += line(u"interface"_s,
                     {{u"value"_s, portInterface(port.number)}, {u"display"_s, portDisplay(port)}});
    }
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        const QString path = info.systemLocation();
        if (reached.contains(QFileInfo(path).canonicalFilePath()))
            continue;
        text += line(u"interface"_s, {{u"value"_s, deviceInterfacePrefix() + path},
                                      {u"display"_s, u"%1: %2"_s.arg(productName(), path)}});
    }
    text += line(u"interface"_s,
                 {{u"value"_s, tcpInterface()}, {u"display"_s, productName() + u": TCP link"_s}});
    // The window interface is offered only while the tap server's socket path exists.
    if (QFileInfo::exists(TTapServer::defaultPath()))
        text += line(u"interface"_s, {{u"value"_s, windowInterface()},
                                      {u"display"_s, productName() + u": running window"_s}});
    return text;
}

QString ExtcapDlts(const QString &interface)
{
    // Every interface has the same link type, so the interface is not read.
    Q_UNUSED(interface);
    return line(u"dlt"_s, {{u"number"_s, u"252"_s},
                           {u"name"_s, u"WIRESHARK_UPPER_PDU"_s},
                           {u"display"_s, u"Tarvel datagrams"_s}});
}

QString ExtcapConfig(const QString &interface)
{
    // The window interface takes no settings, so its answer is empty. The TCP interface takes a
    // single required string, the device address.
    if (IsWindowInterface(interface))
        return {};
    if (interface == tcpInterface())
        return line(u"arg"_s, {{u"number"_s, u"0"_s},
                               {u"call"_s, u"--tcp"_s},
                               {u"display"_s, u"Device address"_s},
                               {u"type"_s, u"string"_s},
                               {u"required"_s, u"true"_s},
                               {u"tooltip"_s, u"IPv4 address and port, as 192.168.1.254:10001"_s}});
    // Any other interface is serial and gets five selectors numbered 0 to 4. Their defaults are
    // the first in each list: 9600, 8, none, 1, none.
    return selector(0, u"baud"_s, u"Bits per second"_s,
                    {u"9600"_s, u"1200"_s, u"2400"_s, u"4800"_s, u"19200"_s, u"38400"_s, u"57600"_s,
                     u"115200"_s, u"230400"_s, u"460800"_s, u"921600"_s}) +
           selector(1, u"data-bits"_s, u"Data bits"_s, {u"8"_s, u"7"_s, u"6"_s, u"5"_s}) +
           selector(2, u"parity"_s, u"Parity"_s,
                    {u"none"_s, u"even"_s, u"odd"_s, u"mark"_s, u"space"_s}) +
           selector(3, u"stop-bits"_s, u"Stop bits"_s, {u"1"_s, u"1.5"_s, u"2"_s}) +
           selector(4, u"flow"_s, u"Flow control"_s, {u"none"_s, u"xonxoff"_s, u"rtscts"_s});
}

QStringList ExtcapRecorderArguments(const ExtcapRequest &request)
{
    // The first item stands for the program's name, which the command-line parser skips. The fifo
    // becomes the file for --record.
    QStringList arguments{u"tarvel-terminal"_s, u"--record"_s, request.fifo};
    const QString &interface = request.interface;
    // A device interface passes its path to --serial, and a COM interface passes COMn. The TCP
    // interface adds nothing here, because its --tcp address comes through linkArguments.
    if (interface.startsWith(deviceInterfacePrefix()))
        arguments << u"--serial"_s << interface.mid(deviceInterfacePrefix().size());
    else if (interface.startsWith(prefix() + u"COM"_s))
        arguments << u"--serial"_s << interface.mid(prefix().size());
    // The link settings come last, in the order Wireshark gave them.
    return arguments + request.linkArguments;
}
