#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

class TBusStatistics;

// The devices table as aligned text: one line per address, then the
// thermometer readings.
[[nodiscard]] QString StatisticsTable(const TBusStatistics &statistics);
// The statistics in the JSON form scripts rely on, keys in a fixed order.
[[nodiscard]] QByteArray StatisticsJson(const TBusStatistics &statistics);

// --stats: reads the capture file (XML or pcapng) as stored and prints its
// statistics to `out`, as text or JSON. Returns the exit code: 0, or 3 when
// the file cannot be read, with the reason on `errors`.
[[nodiscard]] int RunStatisticsCommand(const QString &fileName, qint64 timeoutMs, bool json,
                                       FILE *out, FILE *errors);
