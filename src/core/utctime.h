#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string_view>

// Times of datagrams as milliseconds since 1970-01-01T00:00:00Z, written in
// files as ISO 8601 UTC with milliseconds: 2026-12-12T21:14:03.517Z. The
// conversion is done by hand because a capture writes one per datagram.

inline constexpr qsizetype UtcTimeLength = 24;

// Writes the 24 characters of the time; returns the end.
char *WriteUtcTime(char *out, qint64 msecsSinceEpoch);
// Appends the 24 characters of the time.
void AppendUtcTime(QByteArray &out, qint64 msecsSinceEpoch);
[[nodiscard]] QByteArray FormatUtcTime(qint64 msecsSinceEpoch);

// Reads exactly the form AppendUtcTime writes, years 0000 to 9999; anything
// else (another zone, missing milliseconds, a day that does not exist) is
// no time.
[[nodiscard]] std::optional<qint64> ParseUtcTime(std::string_view text);
