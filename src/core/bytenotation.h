#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The value ParseNumber returns for text that is not a number.
constexpr qint32 ParseNumberFailed = 0;

// A signed 32-bit number in decimal, or in hexadecimal when written with a
// leading "$", "0x" or "0X", or a trailing "h" or "H". Surrounding blanks are
// ignored. Text that is not a number beeps and gives ParseNumberFailed.
[[nodiscard]] qint32 ParseNumber(QStringView text);
// The same number, silently: nothing for text that is not a number, for
// fields that tell the user otherwise than by a beep.
[[nodiscard]] std::optional<qint32> ReadNumber(QStringView text);

// The brace notation of the send line and the packet editor: characters stand
// for themselves (one byte each, through the code page), and a group "{...}"
// holds comma-separated items: numbers (one byte), BYTE(n), WORD(n),
// LONGWORD(n) (big endian) and DALLAS(x) (x * 32 as a 16-bit value).
// A DALLAS value beyond the 32-bit range makes the whole result empty.
[[nodiscard]] QByteArray TextToBytes(QStringView text);

// An item of a group that the notation could not read as meant: where it
// stands in the text (from its "{" to its "}" when it is a group's only
// item, else the item alone) and what went out for it.
struct NotationFault
{
    enum class Reason
    {
        NotANumber,  // sent as zero bytes of its size
        UnknownName, // a call of no known name: nothing sent
        OutOfRange   // a DALLAS value beyond 32 bits: nothing at all sent
    };
    qsizetype position = 0;
    qsizetype length = 0;
    Reason reason = Reason::NotANumber;
    // The bytes that went out for it.
    QByteArray sentAs;
    friend bool operator==(const NotationFault &, const NotationFault &) = default;
};

// The same bytes, listing the faults in the order of the text.
[[nodiscard]] QByteArray TextToBytes(QStringView text, QList<NotationFault> &faults);
// The faults alone, without a beep: for marking the text while it is typed.
[[nodiscard]] QList<NotationFault> NotationFaults(QStringView text);
