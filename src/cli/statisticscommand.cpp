/*
 * Computes bus statistics from a capture file and prints them as an aligned table or as JSON.
 * RunStatisticsCommand feeds each datagram of the file to TBusStatistics, calls finish, and then
 * formats the result. The JSON is built by hand from byte arrays, so keys keep the order given. A
 * time with no value prints as null in JSON and as a dash in the table.
 */
#include "statisticscommand.h"

#include "capture/busstatistics.h"
#include "capture/capturefilereader.h"
#include "commandline.h"
#include "core/apperror.h"
#include "core/utctime.h"

#include <QStringList>

namespace {

constexpr int CannotRead = 3;

QByteArray jsonTime(qint64 time)
{
    // Datagram::NoTime becomes JSON null. Any other time becomes its UTC text in quotes.
    return time == Datagram::NoTime ? QByteArray("null") : '"' + FormatUtcTime(time) + '"';
}

QByteArray jsonNumber(double value)
{
    // Uses 15 significant digits in the shorter of fixed or exponent form, so 0.1 prints as 0.1
    // and 21.5 as 21.5.
    return QByteArray::number(value, 'g', 15);
}

// "key": value, pairs in the order given.
QByteArray jsonObject(const QList<std::pair<const char *, QByteArray>> &members)
{
    // Keys and values are joined exactly as given, so every value must already be JSON. {{"a",
    // "1"}, {"b", "null"}} gives {"a": 1, "b": null}.
    QByteArrayList parts;
    for (const auto &[key, value] : members)
        parts << '"' + QByteArray(key) + "\": " + value;
    return '{' + parts.join(", ") + '}';
}

QByteArray jsonLatency(const DeviceStatistics &device)
{
    const std::optional<LatencySummary> latency = device.latency();
    // A device with no latency summary gets null instead of an object.
    if (!latency)
        return "null";
    return jsonObject({{"min", QByteArray::number(latency->min)},
                       {"median", QByteArray::number(latency->median)},
                       {"p95", QByteArray::number(latency->p95)},
                       {"max", QByteArray::number(latency->max)}});
}

QByteArray jsonDevice(const DeviceStatistics &device)
{
    // Counters are plain integers, latency_ms is an object or null, and last_seen is a quoted time
    // or null.
    return jsonObject({{"adr", QByteArray::number(device.adr)},
                       {"rx", QByteArray::number(device.rx)},
                       {"tx", QByteArray::number(device.tx)},
                       {"invalid", QByteArray::number(device.invalid)},
                       {"requests", QByteArray::number(device.requests)},
                       {"answered", QByteArray::number(device.answered)},
                       {"timeouts", QByteArray::number(device.timeouts)},
                       {"unsolicited", QByteArray::number(device.unsolicited)},
                       {"latency_ms", jsonLatency(device)},
                       {"last_seen", jsonTime(device.lastSeen)}});
}

QByteArray jsonThermometer(const std::optional<ThermometerStatistics> &readings)
{
    // With no thermometer readings the whole member is null.
    if (!readings)
        return "null";
    return jsonObject({{"count", QByteArray::number(readings->count)},
                       {"min", jsonNumber(readings->min)},
                       {"max", jsonNumber(readings->max)},
                       {"last", jsonNumber(readings->last)}});
}

QString timeText(qint64 time)
{
    return time == Datagram::NoTime ? QStringLiteral("-")
                                    : QString::fromLatin1(FormatUtcTime(time));
}

// Columns padded to their widest cell; numbers to the right.
QString alignedTable(const QList<QStringList> &rows)
{
    // The first pass finds each column's widest cell. widths grows to fit the longest row, so rows
    // may differ in length.
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (widths.size() <= column)
                widths.append(0);
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (qsizetype column = 0; column < row.size(); ++column)
            cells << row[column].rightJustified(widths[column]);
        text += cells.join(QStringLiteral("  ")) + u'\n';
    }
    return text;
}

} // namespace

QByteArray StatisticsJson(const TBusStatistics &statistics)
{
    QByteArrayList devices;
    // Devices appear in the order statistics.devices() gives them.
    for (const DeviceStatistics *device : statistics.devices())
        devices << jsonDevice(*device);
    return jsonObject({{"datagrams", QByteArray::number(statistics.datagrams())},
                       {"first", jsonTime(statistics.firstTime())},
                       {"last", jsonTime(statistics.lastTime())},
                       {"devices", '[' + devices.join(", ") + ']'},
                       {"thermometer", jsonThermometer(statistics.thermometer())}}) +
           '\n';
}

QString StatisticsTable(const TBusStatistics &statistics)
{
    QList<QStringList> rows{
        {QStringLiteral("ADR"), QStringLiteral("dec"), QStringLiteral("rx"), QStringLiteral("tx"),
         QStringLiteral("invalid"), QStringLiteral("requests"), QStringLiteral("answered"),
         QStringLiteral("timeouts"), QStringLiteral("unsolicited"), QStringLiteral("min ms"),
         QStringLiteral("median"), QStringLiteral("p95"), QStringLiteral("max"),
         QStringLiteral("last seen")}};
    for (const DeviceStatistics *device : statistics.devices()) {
        const std::optional<LatencySummary> latency = device->latency();
        // Reads one field of the summary through a member pointer, or gives a dash when the device
        // has no latency.
        const auto ms = [&latency](qint64 LatencySummary::*member) {
            return latency ? QString::number((*latency).*member) : QStringLiteral("-");
        };
        // The address is in upper-case hex, two digits, with an h: address 10 gives "0Ah". Its
        // decimal value is the next column.
        rows.append({QStringLiteral("%1h").arg(
                         QString::number(device->adr, 16).toUpper().rightJustified(2, u'0')),
                     QString::number(device->adr), QString::number(device->rx),
                     QString::number(device->tx), QString::number(device->invalid),
                     QString::number(device->requests), QString::number(device->answered),
                     QString::number(device->timeouts), QString::number(device->unsolicited),
                     ms(&LatencySummary::min), ms(&LatencySummary::median),
                     ms(&LatencySummary::p95), ms(&LatencySummary::max),
                     timeText(device->lastSeen)});
    }
    QString text = QStringLiteral("%1 datagrams, %2 to %3\n")
                       .arg(statistics.datagrams())
                       .arg(timeText(statistics.firstTime()), timeText(statistics.lastTime()));
    text += alignedTable(rows);
    // The thermometer line is printed only when there are readings.
    if (const auto &readings = statistics.thermometer())
        text += QStringLiteral("thermometer: %1 readings, min %2 °C, max %3 °C, last %4 °C\n")
                    .arg(readings->count)
                    .arg(readings->min)
                    .arg(readings->max)
                    .arg(readings->last);
    return text;
}

int RunStatisticsCommand(const QString &fileName, qint64 timeoutMs, bool json, FILE *out,
                         FILE *errors)
{
    TBusStatistics statistics(timeoutMs);
    // The reader lives only inside the try, so a failure while reading lands in the single catch.
    // Nothing is then printed to out.
    try {
        const TCaptureFileReader reader(fileName);
        reader.HandOver([&statistics](CaptureFileBatch &&batch) {
            for (qsizetype i = 0; i < batch.size(); ++i)
                statistics.add(batch.datagram(i));
        });
    } catch (const AppError &error) {
        PrintLine(errors, QStringLiteral("tarvel-terminal: ") + error.message());
        return CannotRead;
    }
    // finish comes after the last add and before any output is formatted.
    statistics.finish();
    if (json)
        std::fputs(StatisticsJson(statistics).constData(), out);
    else
        std::fputs(StatisticsTable(statistics).toLocal8Bit().constData(), out);
    return 0;
}
