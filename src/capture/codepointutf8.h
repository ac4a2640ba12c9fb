#pragma once

#include <QByteArray>

// Appends a code point as UTF-8, the way capture files have always had their
// text converted: any 32-bit value is taken as it comes, one above U+10FFFF
// (or a surrogate) written in four bytes (three) like any other.
inline void AppendCodePointUtf8(QByteArray &out, quint32 c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(quint8(0xC0 | (c >> 6))));
        out.append(char(quint8(0x80 | (c & 0x3F))));
    } else if (c < 0x10000) {
        out.append(char(quint8(0xE0 | (c >> 12))));
        out.append(char(quint8(0x80 | ((c >> 6) & 0x3F))));
        out.append(char(quint8(0x80 | (c & 0x3F))));
    } else {
        out.append(char(quint8(0xF0 | (c >> 18))));
        out.append(char(quint8(0x80 | ((c >> 12) & 0x3F))));
        out.append(char(quint8(0x80 | ((c >> 6) & 0x3F))));
        out.append(char(quint8(0x80 | (c & 0x3F))));
    }
}
