#pragma once

#include "datagram.h"

#include <QtGlobal>

#include <array>
#include <map>
#include <optional>
#include <vector>

// Latencies of a device's answers, in milliseconds: median is the
// ⌈n/2⌉-th smallest and p95 the ⌈0.95·n⌉-th smallest (nearest rank).
struct LatencySummary
{
    qint64 min = 0;
    qint64 median = 0;
    qint64 p95 = 0;
    qint64 max = 0;
};

// What one address on the bus did. A datagram without a time counts only in
// rx, tx and invalid.
struct DeviceStatistics
{
    quint8 adr = 0;
    // Valid frames by direction.
    quint64 rx = 0;
    quint64 tx = 0;
    // Invalid frames of 5 bytes or more that begin with "*", by their ADR
    // byte, in either direction.
    quint64 invalid = 0;
    quint64 requests = 0;
    quint64 answered = 0;
    quint64 timeouts = 0;
    quint64 unsolicited = 0;
    // How many answers came after each latency (ms): a view asks for the
    // summary and the histogram as often as it likes, at a cost that grows
    // with the distinct latencies, not with the answers.
    std::map<qint64, quint64> latencyCounts;
    // The time of the newest valid Rx frame; Datagram::NoTime before one.
    qint64 lastSeen = Datagram::NoTime;
    // The fields of the newest valid frame of the address.
    std::optional<quint8> lastSig;
    std::optional<quint8> lastInst;

    [[nodiscard]] std::optional<LatencySummary> latency() const;
    void addLatency(qint64 latency);
};

// The readings of received thermometer lines.
struct ThermometerStatistics
{
    quint64 count = 0;
    double min = 0;
    double max = 0;
    double last = 0;
};

// Told how requests and answers pair, datagram by datagram, by the index
// each was added with.
class PairingEvents
{
public:
    virtual ~PairingEvents() = default;
    virtual void requested(quint64 request) = 0;
    virtual void answered(quint64 request, quint64 answer, qint64 latencyMs) = 0;
    virtual void timedOut(quint64 request) = 0;
    virtual void unsolicited(quint64 answer) = 0;
};

// The bus device by device, from the datagrams in log order; the cost of each
// is constant, so a view follows a growing log without going over it again.
//
// A request is a valid Tx frame with a time. Its answer is the first valid
// Rx frame with the same ADR after it, at most the timeout after it (a
// latency equal to the timeout counts) and before the next request to that
// ADR. A request without an answer by then has timed out, and so has one
// still open when finish() is called. A valid timed Rx frame that answers
// nothing is unsolicited.
class TBusStatistics
{
public:
    static constexpr qint64 DefaultTimeoutMs = 1000;

    explicit TBusStatistics(qint64 timeoutMs = DefaultTimeoutMs);

    // `index` names the datagram to the pairing events (its row).
    void add(const Datagram &datagram, quint64 index = 0);
    // Whom to tell how requests and answers pair; null for no one.
    void setPairingEvents(PairingEvents *events) { m_events = events; }
    // The end of the datagrams (a file read whole): requests still open
    // have timed out.
    void finish();
    // Requests open for longer than the timeout at `now` have timed out:
    // for a live bus, whose next datagram may be long in coming.
    // True when one did.
    bool expire(qint64 now);
    void clear();

    [[nodiscard]] qint64 timeoutMs() const { return m_timeoutMs; }
    [[nodiscard]] quint64 datagrams() const { return m_datagrams; }
    // The times of the first and the last datagram that has one.
    [[nodiscard]] qint64 firstTime() const { return m_first; }
    [[nodiscard]] qint64 lastTime() const { return m_last; }
    // The addresses seen, by address.
    [[nodiscard]] std::vector<const DeviceStatistics *> devices() const;
    [[nodiscard]] const std::optional<ThermometerStatistics> &thermometer() const
    {
        return m_thermometer;
    }

private:
    struct OpenRequest
    {
        qint64 time = 0;
        quint64 index = 0;
        bool open = false;
    };

    DeviceStatistics &device(quint8 adr);
    void addFrame(const Datagram &datagram, quint64 index);
    void timeOut(DeviceStatistics &device, OpenRequest &open);
    void addReading(double value);

    qint64 m_timeoutMs;
    quint64 m_datagrams = 0;
    qint64 m_first = Datagram::NoTime;
    qint64 m_last = Datagram::NoTime;
    std::array<std::optional<DeviceStatistics>, 256> m_devices;
    std::array<OpenRequest, 256> m_open;
    std::optional<ThermometerStatistics> m_thermometer;
    PairingEvents *m_events = nullptr;
};
