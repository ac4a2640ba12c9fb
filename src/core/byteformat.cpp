/*
 * Converts between bytes and text: plain hex, spaced hex, the brace group of "$" numbers and an
 * 8-bit binary string, plus reading hex text back into bytes. The writers share HexPairs, so each
 * byte costs one two-character copy instead of two digit lookups. hexToBytes is one template used
 * for both QStringView and QByteArrayView; the unit() and toText() overloads let it read a
 * character as a code point and quote a bad pair, whatever the view type.
 */
#include "byteformat.h"

#include "apperror.h"

#include <array>
#include <cstring>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The two digits of every byte value, so that a byte is written with one
// copy: recordings write several times their traffic in hex.
constexpr std::array<std::array<char, 2>, 256> HexPairs = [] {
    // Built at compile time from the two nibbles: value 0x2A gives {'2', 'A'}, from high nibble 2
    // and low nibble 10.
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t value = 0; value < pairs.size(); ++value)
        pairs[value] = {HexDigits[value >> 4], HexDigits[value & 0x0F]};
    return pairs;
}();

int hexDigitValue(char32_t c) noexcept
{
    // Any other character gives -1, which hexToBytes treats as a bad pair.
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    return -1;
}

char32_t unit(QChar c)
{
    return c.unicode();
}

char32_t unit(char c)
{
    // Cast through quint8 so that a byte above 0x7F reads as 128 to 255 rather than as a negative
    // value; such a value is never a hex digit.
    return static_cast<quint8>(c);
}

QString toText(QStringView text)
{
    return text.toString();
}

QString toText(QByteArrayView text)
{
    return QString::fromLatin1(text);
}

template <typename View>
QByteArray hexToBytes(View text)
{
    // Halving rounds down: "ABC" gives the one byte 0xAB, and its last character is never read.
    const qsizetype count = text.size() / 2;
    QByteArray bytes(count, Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < count; ++i) {
        const int high = hexDigitValue(unit(text[2 * i]));
        const int low = hexDigitValue(unit(text[2 * i + 1]));
        if (high < 0 || low < 0) {
            // The error names the pair with a "$" in front: the pair "G1" is reported as "$G1".
            const QString pair = QStringLiteral("$") + toText(text.sliced(2 * i, 2));
            throw ConversionError::invalidInteger(pair);
        }
        // "2a" gives 2 * 16 + 10 = 42.
        out[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace

char *WriteHex(char *out, QByteArrayView bytes) noexcept
{
    for (char byte : bytes) {
        // The byte indexes the table through quint8 so that negative chars map to 128 to 255; out
        // must have room for two characters per byte.
        std::memcpy(out, HexPairs[static_cast<quint8>(byte)].data(), 2);
        out += 2;
    }
    return out;
}

namespace {

// Each byte as its two digits, the first after a lead-in, the others after
// a separator.
QString joinedHex(QByteArrayView bytes, QLatin1StringView lead, QLatin1StringView separator)
{
    QByteArray text;
    // Two bytes with the separator " " reserve 2 * 3 + 0 = 6 characters for "2A 61", which uses 5;
    // the separator is counted once per byte, one more than it is written.
    text.reserve(bytes.size() * (2 + separator.size()) + lead.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The lead is written before the first byte only, so empty input gives empty text, not the
        // lead.
        text.append(i == 0 ? QByteArrayView(lead.data(), lead.size())
                           : QByteArrayView(separator.data(), separator.size()));
        const std::array<char, 2> &pair = HexPairs[static_cast<quint8>(bytes[i])];
        text.append(pair.data(), qsizetype(pair.size()));
    }
    return QString::fromLatin1(text);
}

} // namespace

QString BytesToSpacedHex(QByteArrayView bytes)
{
    return joinedHex(bytes, QLatin1StringView(""), QLatin1StringView(" "));
}

QString BytesToBraceGroup(QByteArrayView bytes)
{
    return u'{' + joinedHex(bytes, QLatin1StringView("$"), QLatin1StringView(",$")) + u'}';
}

QString BytesToHex(QByteArrayView bytes)
{
    // Sized exactly to what WriteHex writes, so no uninitialised character is left in the result.
    QByteArray hex(bytes.size() * 2, Qt::Uninitialized);
    WriteHex(hex.data(), bytes);
    return QString::fromLatin1(hex);
}

QByteArray HexToBytes(QStringView text)
{
    return hexToBytes(text);
}

QByteArray HexToBytes(QByteArrayView asciiText)
{
    return hexToBytes(asciiText);
}

QString ByteToBin(quint8 byte)
{
    // Nine characters: eight digits, and the fill leaves the space at index 4.
    QString bits(9, QLatin1Char(' '));
    for (int bit = 0; bit < 8; ++bit) {
        // Bits 0 to 3 land at positions 0 to 3 and bits 4 to 7 skip the space to land at 5 to 8;
        // the mask takes the most significant bit first, so 0xA5 gives "1010 0101".
        const int position = bit < 4 ? bit : bit + 1;
        bits[position] = (byte & (0x80 >> bit)) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return bits;
}
