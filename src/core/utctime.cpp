/*
 * Converts between milliseconds since the epoch and fixed 24-character UTC text, by day arithmetic
 * on eras of 400 years. Writing splits off the milliseconds, takes the 20-character text up to the
 * second from a per-thread cache or builds it, then adds three digits and 'Z'. Parsing checks
 * every separator and digit, rebuilds the count, and rejects dates that do not come back the same.
 */
#include "utctime.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 MsecsPerDay = 86'400'000;
// The date and time to the second, "2026-12-12T21:14:03.".
constexpr int SecondTextLength = 20;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, by
// eras of 400 years (146,097 days).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Years here start in March, which puts the leap day at the end of the year, so January and
    // February count with the previous year.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so 399 is subtracted first to round negative years
    // down: year -1 falls in era -1.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    // Months are counted from March as 0, and (153 * m + 2) / 5 gives the days before month m; for
    // April (m = 1) that is 31.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 traced: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, giving
    // 584388 + 135080 = 719468, which the subtraction turns into day 0.
    return era * 146097 + qint64(dayOfEra) - 719468;
}

struct CivilDate
{
    qint64 year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = unsigned(days - era * 146097);
    // Finds the year within the era by taking out one day for each 4-year cycle and putting back
    // the century and era corrections.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // Months 1 and 2 belong to the next calendar year, because the computed year starts in March.
    return {qint64(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

void putDigits(char *out, qint64 value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        // Writes from right to left with leading zeros. The value must be non-negative and fit in
        // `count` digits.
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

bool readDigits(std::string_view text, std::size_t from, int count, unsigned &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[from + std::size_t(i)];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    return true;
}

// Datagrams come many to a second: the text up to the second is worked out
// once per second and thread.
const std::array<char, SecondTextLength> &secondText(qint64 secondsSinceEpoch)
{
    // The lowest qint64 marks the per-thread cache as holding no second yet.
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local std::array<char, SecondTextLength> cachedText{};
    if (secondsSinceEpoch == cachedSecond)
        return cachedText;
    qint64 days = secondsSinceEpoch / 86'400;
    qint64 secondOfDay = secondsSinceEpoch % 86'400;
    // The % operator truncates toward zero, so second -1 first gives day 0 and secondOfDay -1.
    // This fix turns it into day -1 and 86399, which is 1969-12-31T23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += 86'400;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    std::array<char, SecondTextLength> text = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                                               'T', '0', '0', ':', '0', '0', ':', '0', '0', '.'};
    // Years outside 0000 to 9999 are clamped so that the field stays four digits.
    putDigits(text.data(), std::clamp<qint64>(date.year, 0, 9999), 4);
    putDigits(text.data() + 5, date.month, 2);
    putDigits(text.data() + 8, date.day, 2);
    putDigits(text.data() + 11, secondOfDay / 3600, 2);
    putDigits(text.data() + 14, secondOfDay / 60 % 60, 2);
    putDigits(text.data() + 17, secondOfDay % 60, 2);
    cachedSecond = secondsSinceEpoch;
    cachedText = text;
    return cachedText;
}

} // namespace

char *WriteUtcTime(char *out, qint64 msecsSinceEpoch)
{
    qint64 seconds = msecsSinceEpoch / 1000;
    qint64 msec = msecsSinceEpoch % 1000;
    // The same correction applies before 1970: -1 ms becomes second -1 and millisecond 999,
    // written as 1969-12-31T23:59:59.999Z.
    if (msec < 0) {
        msec += 1000;
        --seconds;
    }
    const std::array<char, SecondTextLength> &text = secondText(seconds);
    // `out` must have room for UtcTimeLength bytes. No terminator is written.
    std::memcpy(out, text.data(), text.size());
    putDigits(out + SecondTextLength, msec, 3);
    out[SecondTextLength + 3] = 'Z';
    return out + UtcTimeLength;
}

void AppendUtcTime(QByteArray &out, qint64 msecsSinceEpoch)
{
    const qsizetype start = out.size();
    out.resize(start + UtcTimeLength);
    WriteUtcTime(out.data() + start, msecsSinceEpoch);
}

QByteArray FormatUtcTime(qint64 msecsSinceEpoch)
{
    QByteArray out;
    AppendUtcTime(out, msecsSinceEpoch);
    return out;
}

std::optional<qint64> ParseUtcTime(std::string_view text)
{
    // The length is checked before any index is read, so the separator tests and readDigits stay
    // within the 24 characters.
    if (text.size() != std::size_t(UtcTimeLength) || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    unsigned year, month, day, hour, minute, second, msec;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
        !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
        !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second) ||
        !readDigits(text, 20, 3, msec))
        return std::nullopt;
    // Only the lower bound of the day is checked here, because the upper bound depends on month
    // and year.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For 2023-02-30 this gives the day of 2023-03-02. Its day 2 differs from 30, so the check
    // below rejects it.
    const qint64 days = daysFromCivil(year, month, day);
    // A day past the month's end would fall into the next month.
    if (civilFromDays(days).day != day)
        return std::nullopt;
    return days * MsecsPerDay + ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
}
