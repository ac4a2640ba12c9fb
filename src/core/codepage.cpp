/*
 * Maps single bytes to Unicode characters and back for one 8-bit code page: a byte below 0x80 is
 * its own code point, and a byte above goes through UpperHalf. Encoding searches ReverseTable,
 * which is built and sorted at compile time, with lower_bound instead of scanning all 128 entries,
 * and anything not in the page becomes '?'. toText() and fromText() apply the single-character
 * mappings over whole buffers, one byte for each UTF-16 unit or surrogate pair.
 */
#include "codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Unicode code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> UpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

using ReverseEntry = std::pair<char16_t, quint8>;

// The upper half sorted by code point, for a binary search when encoding.
constexpr std::array<ReverseEntry, 128> makeReverseTable()
{
    // Each entry pairs a code point with its byte, 0x80 + i, so index 0 gives byte 0x80; std::sort
    // is constexpr since C++20, which lets the whole table be computed at compile time.
    std::array<ReverseEntry, 128> table{};
    for (std::size_t i = 0; i < UpperHalf.size(); ++i)
        table[i] = {UpperHalf[i], static_cast<quint8>(0x80 + i)};
    std::sort(table.begin(), table.end());
    return table;
}

constexpr std::array<ReverseEntry, 128> ReverseTable = makeReverseTable();

} // namespace

namespace CodePage {

QChar toChar(quint8 byte) noexcept
{
    // A byte of 0x80 or more indexes the upper half from zero: 0x85 reads UpperHalf[5].
    return byte < 0x80 ? QChar(char16_t(byte)) : QChar(UpperHalf[byte - 0x80]);
}

char toByte(char32_t codePoint) noexcept
{
    if (codePoint < 0x80)
        return static_cast<char>(codePoint);
    // A code point above 0xFFFF cannot match any 16-bit entry, so it skips the search and gives
    // '?'.
    if (codePoint <= 0xFFFF) {
        const auto unit = static_cast<char16_t>(codePoint);
        const auto found =
            std::lower_bound(ReverseTable.begin(), ReverseTable.end(), ReverseEntry{unit, 0});
        if (found != ReverseTable.end() && found->first == unit)
            return static_cast<char>(found->second);
    }
    // Every character outside the page gives the same '?', so such text does not come back
    // unchanged through toText().
    return '?';
}

QString toText(QByteArrayView bytes)
{
    // Exactly one character per byte; the loop overwrites each of them.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char byte : bytes)
        *out++ = toChar(static_cast<quint8>(byte));
    return text;
}

QByteArray fromText(QStringView text)
{
    QByteArray bytes;
    // Each UTF-16 unit gives at most one byte, so text.size() is enough.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // A character beyond the 16-bit range is never in the code page.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.append('?');
            ++i;
        } else {
            bytes.append(toByte(unit.unicode()));
        }
    }
    return bytes;
}

} // namespace CodePage
