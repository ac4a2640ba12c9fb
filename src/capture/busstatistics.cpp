/*
 * Builds per-address bus statistics one datagram at a time. add() counts each datagram and keeps
 * the first and last time, then sends frames to addFrame() and received thermometer lines to
 * addReading(). addFrame() pairs each timed Tx request with the next timed Rx frame of the same
 * address through that address's m_open slot, and reports each pairing to the optional
 * PairingEvents. A request left open is closed by timeOut() when a new request or a late answer
 * arrives, or by expire() and finish(). Latencies are kept as counts per value, and latency()
 * derives its summary from them by nearest rank.
 */
#include "busstatistics.h"

#include "core/frame97.h"
#include "datagramkind.h"

#include <algorithm>
#include <limits>

namespace {

// The rank-th smallest latency, counted from 1.
qint64 nearestRank(const std::map<qint64, quint64> &counts, quint64 rank)
{
    quint64 below = 0;
    for (const auto &[latency, count] : counts) {
        below += count;
        // The latencies are walked in ascending order. With counts {10:2, 20:3} and rank 4, the
        // running total reaches 2 and then 5, so 20 is returned.
        if (below >= rank)
            return latency;
    }
    // This is reached only when rank exceeds the total count, and the largest latency is returned.
    return counts.rbegin()->first;
}

} // namespace

std::optional<LatencySummary> DeviceStatistics::latency() const
{
    if (latencyCounts.empty())
        return std::nullopt;
    // n is the number of answers, summed over the counts. For n = 3 the median rank is (3+1)/2 = 2
    // and the p95 rank is (285+99)/100 = 3.
    quint64 n = 0;
    for (const auto &entry : latencyCounts)
        n += entry.second;
    // ⌈n/2⌉ and ⌈0.95·n⌉ in whole numbers.
    return LatencySummary{latencyCounts.begin()->first, nearestRank(latencyCounts, (n + 1) / 2),
                          nearestRank(latencyCounts, (95 * n + 99) / 100),
                          latencyCounts.rbegin()->first};
}

void DeviceStatistics::addLatency(qint64 latency)
{
    ++latencyCounts[latency];
}

TBusStatistics::TBusStatistics(qint64 timeoutMs) : m_timeoutMs(timeoutMs) {}

void TBusStatistics::clear()
{
    // Assigning a fresh object resets every count and open request. The events receiver is saved
    // and put back, so the listener stays attached.
    PairingEvents *events = m_events;
    *this = TBusStatistics(m_timeoutMs);
    m_events = events;
}

DeviceStatistics &TBusStatistics::device(quint8 adr)
{
    // Slots are made on first use, so devices() lists only addresses that some frame has named.
    std::optional<DeviceStatistics> &slot = m_devices[adr];
    if (!slot) {
        slot.emplace();
        slot->adr = adr;
    }
    return *slot;
}

std::vector<const DeviceStatistics *> TBusStatistics::devices() const
{
    std::vector<const DeviceStatistics *> seen;
    for (const std::optional<DeviceStatistics> &slot : m_devices) {
        if (slot)
            seen.push_back(&*slot);
    }
    return seen;
}

void TBusStatistics::add(const Datagram &datagram, quint64 index)
{
    ++m_datagrams;
    if (datagram.hasTime()) {
        if (m_first == Datagram::NoTime)
            m_first = datagram.time;
        m_last = datagram.time;
    }
    switch (KindOf(datagram.data)) {
    case DatagramKind::Frame:
        addFrame(datagram, index);
        break;
    case DatagramKind::Thermometer:
        if (datagram.direction == Direction::Rx)
            addReading(*ThermometerValue(datagram.data));
        break;
    case DatagramKind::Line:
        break;
    }
}

void TBusStatistics::addFrame(const Datagram &datagram, quint64 index)
{
    const QByteArrayView bytes = datagram.data;
    const FrameFields fields = FieldsOf(bytes);
    if (ValidateFrame97(bytes) != Frame97Ok) {
        // Only what looks like a frame of an address belongs to a device;
        // lower-case text forced out belongs to none.
        if (fields.adr && bytes[0] == Frame97::Prefix)
            ++device(*fields.adr).invalid;
        return;
    }
    DeviceStatistics &d = device(*fields.adr);
    d.lastSig = fields.sig;
    d.lastInst = fields.inst;
    OpenRequest &open = m_open[*fields.adr];
    if (datagram.direction == Direction::Tx) {
        ++d.tx;
        // An untimed Tx frame counts in tx only; it neither opens nor closes a request.
        if (!datagram.hasTime())
            return;
        // A new request to an address whose previous request is still open times that one out
        // first.
        if (open.open)
            timeOut(d, open);
        ++d.requests;
        open = {datagram.time, index, true};
        if (m_events)
            m_events->requested(index);
        return;
    }
    ++d.rx;
    if (!datagram.hasTime())
        return;
    d.lastSeen = std::max(d.lastSeen, datagram.time);
    // This is computed even with no request open, but it is used only when open.open holds. A
    // request at 1000 and an answer at 2000, with the default 1000 ms timeout, gives 1000, which
    // still counts as answered.
    const qint64 latency = datagram.time - open.time;
    if (open.open && latency <= m_timeoutMs) {
        ++d.answered;
        d.addLatency(latency);
        open.open = false;
        if (m_events)
            m_events->answered(open.index, index, latency);
        return;
    }
    // A late answer both times out its request and counts as unsolicited.
    if (open.open)
        timeOut(d, open);
    ++d.unsolicited;
    if (m_events)
        m_events->unsolicited(index);
}

void TBusStatistics::timeOut(DeviceStatistics &device, OpenRequest &open)
{
    ++device.timeouts;
    open.open = false;
    if (m_events)
        m_events->timedOut(open.index);
}

void TBusStatistics::addReading(double value)
{
    if (!m_thermometer) {
        // The first reading seeds min and max, so they are never compared against zero. count
        // starts at 0 and is raised just below.
        m_thermometer = ThermometerStatistics{0, value, value, value};
    }
    ThermometerStatistics &t = *m_thermometer;
    ++t.count;
    t.min = std::min(t.min, value);
    t.max = std::max(t.max, value);
    t.last = value;
}

void TBusStatistics::finish()
{
    expire(std::numeric_limits<qint64>::max());
}

bool TBusStatistics::expire(qint64 now)
{
    bool expired = false;
    for (std::size_t adr = 0; adr < m_open.size(); ++adr) {
        OpenRequest &open = m_open[adr];
        if (open.open &&
            (now == std::numeric_limits<qint64>::max() || now - open.time > m_timeoutMs)) {
            timeOut(device(quint8(adr)), open);
            expired = true;
        }
    }
    return expired;
}
