#pragma once

#include "datagram.h"

#include <QByteArray>

#include <optional>

// Which datagrams the log shows: every criterion that is set must hold.
// The frame fields match only datagrams that carry a format-97 header, so
// that a text line never passes for a frame of some address.
struct DatagramFilter
{
    std::optional<Direction> direction;
    std::optional<bool> valid;
    std::optional<quint8> address;
    std::optional<quint8> signal;
    std::optional<quint8> instruction;
    // Bytes the datagram must hold somewhere; empty for any.
    QByteArray contains;
    // Only requests that timed out, or unsolicited answers, or both (see
    // TBusStatistics): how the row pairs is the filter index's to know.
    bool timedOutRequests = false;
    bool unsolicited = false;

    [[nodiscard]] bool wantsPairing() const { return timedOutRequests || unsolicited; }

    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] bool matches(const Datagram &datagram) const;

    friend bool operator==(const DatagramFilter &, const DatagramFilter &) = default;
};
