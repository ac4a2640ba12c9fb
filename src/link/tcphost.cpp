/*
 * Validates typed text as the host for a TCP connection. The text is trimmed and split at dots. It
 * is first tried as a strict four-part decimal IPv4 address, which is returned in QHostAddress's
 * form. Otherwise the trimmed text is accepted as a host name if every label passes isHostLabel
 * and the last label is not all digits. Anything else yields nothing, with a reason that quotes
 * the untrimmed input.
 */
#include "tcphost.h"

#include <QHostAddress>
#include <QStringList>

#include <algorithm>

namespace {

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<quint32> dottedQuad(const QStringList &parts)
{
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        // A part longer than three digits is refused, so "0001" fails while "010" passes and reads
        // as decimal 10.
        if (part.isEmpty() || part.size() > 3 || !allDigits(part))
            return std::nullopt;
        const int value = part.toInt(nullptr, 10);
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | quint32(value);
    }
    return address;
}

bool isHostLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-';
    });
}

// Labels of which the last is not all digits, so that a mistyped address
// ("10.0.0", "10.0.0.300") is not taken for a name.
bool isHostName(const QString &text, const QStringList &labels)
{
    // 253 is the longest whole name taken, and 63 the longest label.
    return text.size() <= 253 && std::all_of(labels.begin(), labels.end(), isHostLabel) &&
           !allDigits(labels.last());
}

} // namespace

std::optional<QString> TcpHost(const QString &typed, QString *why)
{
    const QString text = typed.trimmed();
    const QStringList labels = text.split(u'.');
    if (const std::optional<quint32> address = dottedQuad(labels))
        return QHostAddress(*address).toString();
    if (!text.isEmpty() && isHostName(text, labels))
        return text;
    if (why)
        *why = QStringLiteral("'%1' is neither a numeric IPv4 address nor a host name").arg(typed);
    return std::nullopt;
}
