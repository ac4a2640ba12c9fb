#include "capturefilereader.h"

#include "capturefilesource.h"
#include "capturexmlscanner.h"
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/utctime.h"
#include "datagram.h"
#include "pcapngscanner.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The clock is read once per this many datagrams, and after each piece of
// the file.
constexpr qsizetype DatagramsPerClockCheck = 256;

// The direction named exactly "Rx" or "Tx"; anything else is not one.
bool readDirection(QByteArrayView text, Direction &direction)
{
    if (text == "Rx")
        direction = Direction::Rx;
    else if (text == "Tx")
        direction = Direction::Tx;
    else
        return false;
    return true;
}

// Hex text counts in characters. The attribute is UTF-8: plain ASCII is read
// as it is, anything else as characters so that the pairs fall where they
// fall in the text and an error names the characters themselves.
QByteArray decodeHex(QByteArrayView text)
{
    unsigned char highBits = 0;
    for (const char c : text)
        highBits |= static_cast<unsigned char>(c);
    if (highBits < 0x80)
        return HexToBytes(text);
    return HexToBytes(QStringView(QString::fromUtf8(text)));
}

qint64 datagramTime(QByteArrayView text)
{
    const std::optional<qint64> time =
        ParseUtcTime(std::string_view(text.data(), std::size_t(text.size())));
    return time ? *time : Datagram::NoTime;
}

// Reports the bytes read at most once per interval.
class ProgressClock
{
public:
    using Clock = std::chrono::steady_clock;

    ProgressClock(const TCaptureFileReader::Progress &progress, std::chrono::milliseconds interval,
                  qint64 fileSize)
        : m_progress(progress), m_interval(interval), m_fileSize(fileSize),
          m_nextReport(Clock::now() + interval)
    {}

    // A datagram was read: the clock is looked at now and then.
    void countDatagram(qint64 bytesRead)
    {
        if (m_progress && --m_untilClockCheck == 0) {
            m_untilClockCheck = DatagramsPerClockCheck;
            lookAtClock(bytesRead);
        }
    }

    void lookAtClock(qint64 bytesRead)
    {
        if (!m_progress)
            return;
        if (const Clock::time_point now = Clock::now(); now >= m_nextReport) {
            report(bytesRead);
            m_nextReport = now + m_interval;
        }
    }

    void report(qint64 bytesRead) const
    {
        // A recording may grow while it is read: the bar stays full.
        if (m_progress)
            m_progress(std::min(bytesRead, m_fileSize));
    }

private:
    const TCaptureFileReader::Progress &m_progress;
    std::chrono::milliseconds m_interval;
    qint64 m_fileSize;
    Clock::time_point m_nextReport;
    qsizetype m_untilClockCheck = DatagramsPerClockCheck;
};

// Gathers the datagrams into batches and hands each over once full.
class BatchDelivery
{
public:
    explicit BatchDelivery(const TCaptureFileReader::BatchSink &sink) : m_sink(sink) {}

    void add(QByteArrayView data, Direction direction, qint64 time, bool valid)
    {
        m_batch.append(data, direction, time, valid);
        if (m_batch.isFull())
            flush();
    }

    void flush()
    {
        if (m_batch.isEmpty())
            return;
        m_handed += m_batch.size();
        CaptureFileBatch full = std::exchange(m_batch, CaptureFileBatch());
        if (m_sink)
            m_sink(std::move(full));
    }

    // A dry run counts the datagram without reading its bytes.
    void skip() { ++m_handed; }

    [[nodiscard]] qsizetype handed() const { return m_handed; }

private:
    const TCaptureFileReader::BatchSink &m_sink;
    CaptureFileBatch m_batch;
    qsizetype m_handed = 0;
};

// The bytes of a datagram's `data`; its number names it in an error.
QByteArray datagramBytes(const CaptureXmlScanner &scanner, const QString &fileName)
{
    try {
        return decodeHex(scanner.data());
    } catch (const ConversionError &error) {
        throw ConversionError(QStringLiteral("File \"%1\", datagram %2: %3")
                                  .arg(fileName)
                                  .arg(scanner.datagramNumber())
                                  .arg(error.message()));
    }
}

} // namespace

TCaptureFileReader::TCaptureFileReader(const QString &fileName)
    : m_source(std::make_unique<CaptureFileSource>(fileName)),
      m_pcapng(PcapngScanner::IsPcapng(fileName))
{}

TCaptureFileReader::~TCaptureFileReader() = default;

qint64 TCaptureFileReader::fileSize() const
{
    return m_source->size();
}

qsizetype TCaptureFileReader::HandOver(const BatchSink &sink, const Progress &progress,
                                       std::chrono::milliseconds interval,
                                       const std::stop_token &stop) const
{
    m_droppedBytes = 0;
    m_notes.clear();
    if (m_pcapng)
        return handOverPcapng(sink, progress, interval, stop);
    m_source->rewind();
    CaptureXmlScanner scanner(*m_source);
    BatchDelivery delivery(sink);
    ProgressClock clock(progress, interval, fileSize());
    try {
        while (!stop.stop_requested()) {
            const CaptureXmlScanner::Step step = scanner.next();
            if (step == CaptureXmlScanner::Step::End)
                break;
            if (step == CaptureXmlScanner::Step::Read) {
                clock.lookAtClock(m_source->bytesRead());
                continue;
            }
            clock.countDatagram(m_source->bytesRead());
            Direction direction;
            if (!readDirection(scanner.direction(), direction))
                continue;
            if (sink)
                delivery.add(datagramBytes(scanner, m_source->fileName()), direction,
                             datagramTime(scanner.time()), scanner.valid() != "False");
            else
                delivery.skip();
        }
    } catch (const CaptureXmlFault &fault) {
        delivery.flush();
        const qint64 tailStart = scanner.damagedTailStart();
        if (tailStart < 0)
            throw AppError(QStringLiteral("Cannot parse file \"%1\". %2 at offset %3.")
                               .arg(m_source->fileName(), QString::fromUtf8(fault.description))
                               .arg(fault.offset));
        m_droppedBytes = scanner.length() - tailStart;
    } catch (...) {
        // A pair that is not hex, a file that cannot be read: what came
        // before is handed over first.
        delivery.flush();
        throw;
    }
    delivery.flush();
    // What follows a NUL is no part of the document: it is left out, and
    // said so, like a damaged tail. (Converted text ends in a NUL of its
    // own, and its lengths are not the file's.)
    if (m_droppedBytes == 0 && m_source->readsAsIs() && !stop.stop_requested())
        m_droppedBytes = scanner.bytesFromNul();
    clock.report(m_source->bytesRead());
    return delivery.handed();
}

qsizetype TCaptureFileReader::handOverPcapng(const BatchSink &sink, const Progress &progress,
                                             std::chrono::milliseconds interval,
                                             const std::stop_token &stop) const
{
    PcapngScanner scanner(m_source->fileName());
    BatchDelivery delivery(sink);
    ProgressClock clock(progress, interval, fileSize());
    try {
        while (!stop.stop_requested()) {
            const PcapngScanner::Step step = scanner.next();
            if (step == PcapngScanner::Step::End)
                break;
            if (step == PcapngScanner::Step::Read) {
                clock.lookAtClock(scanner.bytesRead());
                continue;
            }
            clock.countDatagram(scanner.bytesRead());
            if (sink)
                delivery.add(scanner.data(), scanner.direction(), scanner.time(), scanner.valid());
            else
                delivery.skip();
        }
    } catch (...) {
        delivery.flush();
        throw;
    }
    delivery.flush();
    if (!stop.stop_requested()) {
        m_droppedBytes = scanner.droppedBytes();
        m_notes = scanner.notes();
    }
    clock.report(scanner.bytesRead());
    return delivery.handed();
}

qsizetype TCaptureFileReader::HandOver(const Sink &sink, const Progress &progress,
                                       std::chrono::milliseconds interval,
                                       const std::stop_token &stop) const
{
    return HandOver(
        [&sink](CaptureFileBatch &&batch) {
            for (qsizetype i = 0; i < batch.size(); ++i)
                sink(batch.data(i), batch.direction(i), batch.time(i));
        },
        progress, interval, stop);
}
