#pragma once

#include "busstatistics.h"

#include <deque>
#include <optional>

// What a row of the log is in the pairing of requests and answers: an
// answer with its latency and its request's row, a request with its
// answer's row, a request that timed out or still waits, or an unsolicited
// answer. Rows that are none of these have no pairing.
struct RowPairing
{
    enum class Role : quint8
    {
        None,
        OpenRequest,
        AnsweredRequest,
        TimedOutRequest,
        Answer,
        Unsolicited
    };
    Role role = Role::None;
    quint64 partner = 0;
    qint64 latencyMs = 0;
};

// The pairing of the log's rows as the statistics tell it, kept compactly:
// one entry for each request, answer and unsolicited frame, in row order.
class TRowPairings : public PairingEvents
{
public:
    void requested(quint64 request) override;
    void answered(quint64 request, quint64 answer, qint64 latencyMs) override;
    void timedOut(quint64 request) override;
    void unsolicited(quint64 answer) override;

    [[nodiscard]] RowPairing at(quint64 row) const;
    void clear()
    {
        m_entries.clear();
        m_roles.clear();
        m_timeouts = 0;
    }
    // Requests that timed out so far: a row taken earlier changed its part.
    [[nodiscard]] quint64 timeouts() const { return m_timeouts; }

private:
    // 16 bytes: the partner as its distance from the row, the latency in
    // whole milliseconds.
    struct Entry
    {
        quint64 row;
        quint32 distance;
        qint32 latencyMs;
    };
    [[nodiscard]] std::optional<std::size_t> find(quint64 row) const;
    void append(quint64 row, quint64 partner, qint64 latencyMs, RowPairing::Role role);

    // Grown a block at a time, never moved: a long log costs no copying of
    // what it holds. The roles are kept beside, a byte each.
    std::deque<Entry> m_entries;
    std::deque<RowPairing::Role> m_roles;
    quint64 m_timeouts = 0;
};

// Pairs the rows of a log as they come: each row once, by its number.
class TLogPairing
{
public:
    TLogPairing();
    TLogPairing(const TLogPairing &) = delete;
    TLogPairing &operator=(const TLogPairing &) = delete;

    // Takes the next row; rows come in order from 0.
    void add(const Datagram &row);
    void clear();
    // Starts again under another timeout; the caller hands the rows again.
    void setTimeoutMs(qint64 timeoutMs);
    [[nodiscard]] qint64 timeoutMs() const { return m_statistics.timeoutMs(); }
    // Requests whose answer is overdue at `now` time out; true when one did.
    bool expire(qint64 now) { return m_statistics.expire(now); }
    [[nodiscard]] quint64 rowsTaken() const { return m_taken; }
    [[nodiscard]] RowPairing at(quint64 row) const { return m_rows.at(row); }
    [[nodiscard]] quint64 timeouts() const { return m_rows.timeouts(); }

private:
    TBusStatistics m_statistics;
    TRowPairings m_rows;
    quint64 m_taken = 0;
};
