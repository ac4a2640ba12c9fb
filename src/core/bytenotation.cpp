#include "bytenotation.h"

#include "beep.h"
#include "codepage.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

int hexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The integer conversion: optional sign, then decimal digits or a hex prefix
// ("$", "x", "X") with up to 32 bits of hex digits; nothing may follow.
std::optional<qint32> convertInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const bool hex = i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X');
    if (hex)
        ++i;
    if (i == text.size())
        return std::nullopt;

    quint64 magnitude = 0;
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        const int digit = hex ? hexDigitValue(c) : (isDecimalDigit(c) ? c.unicode() - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    // A hex value is a 32-bit pattern; a minus sign negates it.
    const auto pattern = static_cast<quint32>(magnitude);
    return static_cast<qint32>(negative ? 0u - pattern : pattern);
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && isBlankOrControl(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrControl(text.back()))
        text.chop(1);
    return text;
}

// A decimal number with "." as its point, whatever the locale: optional sign,
// digits with an optional fraction, optional exponent.
std::optional<double> parseDecimal(QStringView text)
{
    text = trimmed(text);
    qsizetype i = 0;
    const auto digitsFrom = [&](qsizetype &pos) {
        const qsizetype start = pos;
        while (pos < text.size() && isDecimalDigit(text[pos]))
            ++pos;
        return pos - start;
    };
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype mantissaDigits = digitsFrom(i);
    if (i < text.size() && text[i] == u'.') {
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            negativeExponent = text[i++] == u'-';
        if (digitsFrom(i) == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // from_chars reads the C form whatever the process locale, but takes no "+".
    const QByteArray latin1 = (text.startsWith(u'+') ? text.sliced(1) : text).toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(latin1.data(), latin1.data() + latin1.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small to tell from zero, or too large for any 32-bit result.
        const bool negative = text.startsWith(u'-');
        if (negativeExponent)
            return 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc() || end != latin1.data() + latin1.size())
        return std::nullopt;
    return value;
}

void appendBigEndian(QByteArray &out, quint32 value, int byteCount)
{
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// Thrown inside the conversion when a DALLAS value leaves the 32-bit range.
struct DallasOverflow
{
};

// Where the faults of one conversion go. `shown` is what a fault names: the
// item, or its whole group when it is the only item.
class FaultSink
{
public:
    FaultSink(QStringView text, QList<NotationFault> &faults, bool beeps)
        : m_text(text), m_faults(faults), m_beeps(beeps)
    {}

    // A number that could not be read beeps, unless the text is only being
    // looked at.
    void beep() const
    {
        if (m_beeps)
            Beep();
    }

    void setShown(QStringView shown) { m_shown = shown; }
    void add(NotationFault::Reason reason, QByteArray sentAs = {})
    {
        m_faults.append(
            {m_shown.data() - m_text.data(), m_shown.size(), reason, std::move(sentAs)});
    }

private:
    QStringView m_text;
    QStringView m_shown;
    QList<NotationFault> &m_faults;
    bool m_beeps;
};

void appendDallas(QByteArray &out, QStringView argument, FaultSink &faults)
{
    const std::optional<double> value = parseDecimal(argument);
    if (!value) {
        faults.add(NotationFault::Reason::NotANumber);
        return;
    }
    const double scaled = std::nearbyint(*value * 32.0);
    if (!(scaled >= double(std::numeric_limits<qint32>::min()) &&
          scaled <= double(std::numeric_limits<qint32>::max()))) {
        faults.add(NotationFault::Reason::OutOfRange);
        throw DallasOverflow{};
    }
    appendBigEndian(out, static_cast<quint32>(static_cast<qint32>(scaled)), 2);
}

// The bytes a call of the name appends; 0 for no known name.
int callWidth(const QString &name)
{
    if (name == u"BYTE")
        return 1;
    if (name == u"WORD")
        return 2;
    if (name == u"LONGWORD")
        return 4;
    return 0;
}

// A number; one that is not beeps, is told and counts as 0.
quint32 itemNumber(QStringView text, int width, FaultSink &faults)
{
    if (const std::optional<qint32> value = ReadNumber(text))
        return static_cast<quint32>(*value);
    faults.beep();
    faults.add(NotationFault::Reason::NotANumber, QByteArray(width, '\0'));
    return static_cast<quint32>(ParseNumberFailed);
}

void appendCall(QByteArray &out, QStringView item, qsizetype closeIndex, FaultSink &faults)
{
    const qsizetype openIndex = item.indexOf(u'(');
    const QString name =
        (openIndex < 0 ? QStringView() : item.first(openIndex)).toString().toUpper();
    const qsizetype argumentStart = openIndex < 0 ? 0 : openIndex + 1;
    const QStringView argument = item.sliced(argumentStart, closeIndex - argumentStart);

    if (name == u"DALLAS") {
        appendDallas(out, argument, faults);
        return;
    }
    const int width = callWidth(name);
    if (width == 0) {
        // Read all the same, so that a bad argument beeps as under a known name.
        if (!ReadNumber(argument))
            faults.beep();
        faults.add(NotationFault::Reason::UnknownName);
        return;
    }
    appendBigEndian(out, itemNumber(argument, width, faults), width);
}

void appendItem(QByteArray &out, QStringView item, FaultSink &faults)
{
    if (item.isEmpty())
        return;
    const qsizetype closeIndex = item.indexOf(u')');
    const qsizetype openIndex = item.indexOf(u'(');
    if (closeIndex >= 0 && (openIndex < 0 || closeIndex > openIndex))
        appendCall(out, item, closeIndex, faults);
    else
        appendBigEndian(out, itemNumber(item, 1, faults), 1);
}

// The items of a group: the text between "{" and its first "}".
void appendGroup(QByteArray &out, QStringView group, FaultSink &faults)
{
    if (!group.contains(u',')) {
        // A lone item is named with its braces.
        faults.setShown(QStringView(group.data() - 1, group.size() + 2));
        appendItem(out, group, faults);
        return;
    }
    while (true) {
        const qsizetype comma = group.indexOf(u',');
        const QStringView item = comma < 0 ? group : group.first(comma);
        faults.setShown(item);
        appendItem(out, item, faults);
        if (comma < 0)
            return;
        group = group.sliced(comma + 1);
    }
}

QByteArray convert(QStringView text, QList<NotationFault> &faults, bool beeps);

} // namespace

std::optional<qint32> ReadNumber(QStringView text)
{
    text = trimmed(text);
    bool hex = false;
    if (text.startsWith(u'$')) {
        text = text.sliced(1);
        hex = true;
    }
    if (text.size() >= 2 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        text = text.sliced(2);
        hex = true;
    }
    if (!text.isEmpty() && (text.back() == u'h' || text.back() == u'H')) {
        text.chop(1);
        hex = true;
    }
    // A "$" in front, then collapse "$$" runs, as the conversion reads one prefix.
    const QString number = hex ? QStringLiteral("$") + text.toString() : text.toString();
    QStringView normalised = number;
    while (normalised.startsWith(u"$$"))
        normalised = normalised.sliced(1);

    return convertInteger(normalised);
}

qint32 ParseNumber(QStringView text)
{
    if (const std::optional<qint32> value = ReadNumber(text))
        return *value;
    Beep();
    return ParseNumberFailed;
}

QByteArray TextToBytes(QStringView text)
{
    QList<NotationFault> ignored;
    return TextToBytes(text, ignored);
}

QByteArray TextToBytes(QStringView text, QList<NotationFault> &faults)
{
    return convert(text, faults, true);
}

QList<NotationFault> NotationFaults(QStringView text)
{
    QList<NotationFault> faults;
    static_cast<void>(convert(text, faults, false));
    return faults;
}

namespace {

QByteArray convert(QStringView text, QList<NotationFault> &faults, bool beeps)
{
    faults.clear();
    FaultSink sink(text, faults, beeps);
    QByteArray out;
    out.reserve(text.size());
    const qsizetype lastClose = text.lastIndexOf(u'}');
    qsizetype pos = 0;
    try {
        while (pos < text.size()) {
            if (text[pos] == u'{' && pos < lastClose) {
                const qsizetype close = text.indexOf(u'}', pos + 1);
                appendGroup(out, text.sliced(pos + 1, close - pos - 1), sink);
                pos = close + 1;
                continue;
            }
            // Plain characters up to the next group; a "{" after the last "}"
            // opens no group, so the run then goes to the end.
            qsizetype next = text.indexOf(u'{', pos + 1);
            if (next < 0 || next >= lastClose)
                next = text.size();
            out.append(CodePage::fromText(text.sliced(pos, next - pos)));
            pos = next;
        }
    } catch (const DallasOverflow &) {
        return {};
    }
    return out;
}

} // namespace
