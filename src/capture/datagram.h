#pragma once

#include "core/direction.h"

#include <QByteArrayView>
#include <QDebug>

#include <limits>

// One captured datagram: its direction, its bytes, whether it is a valid
// frame or line, and when its last byte was handed over (milliseconds since
// 1970 UTC). The bytes stay owned by the DatagramStore that holds it.
struct Datagram
{
    // The time of a datagram read from a file that had none.
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    Direction direction = Direction::Rx;
    QByteArrayView data;
    bool valid = false;
    qint64 time = NoTime;

    [[nodiscard]] bool hasTime() const { return time != NoTime; }

    // Datagrams are the same traffic when direction, bytes and validity are;
    // the time is when it passed, not what passed.
    friend bool operator==(const Datagram &a, const Datagram &b)
    {
        return a.direction == b.direction && a.valid == b.valid && a.data == b.data;
    }
};

inline QDebug operator<<(QDebug debug, const Datagram &datagram)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Datagram(" << DirectionName(datagram.direction) << ", "
                    << datagram.data.toByteArray().toHex(' ') << ", "
                    << (datagram.valid ? "valid" : "invalid") << ')';
    return debug;
}
