#pragma once

#include "core/direction.h"

#include <QByteArrayView>

// The wire form of injected bytes. Each message is a 4-byte little-endian
// byte count followed by that many bytes; the message's first byte selects
// the direction (1 received, anything else sent) and the rest are the bytes.

inline constexpr qint64 InjectionHeaderSize = 4;

// What waits at the head of a client's stream.
struct InjectionHead
{
    enum class State
    {
        // Fewer bytes wait than the header, or than the message it announces.
        Partial,
        Whole,
        // The header announces more than the largest message allowed.
        TooLarge
    };
    State state = State::Partial;
    // The message's byte count, without the header (Whole and TooLarge).
    quint32 size = 0;
};

// Reads the header at the head of the stream: `head` is the first bytes
// waiting (the header once there are as many), `waiting` how many bytes
// wait in all.
[[nodiscard]] InjectionHead InspectInjectionHead(QByteArrayView head, qint64 waiting,
                                                 quint32 maximumSize);

// A message as the log takes it: the direction and the bytes of one
// datagram. An empty message holds no datagram.
struct InjectedDatagram
{
    Direction direction = Direction::Tx;
    QByteArrayView bytes;
};
[[nodiscard]] InjectedDatagram SplitInjectedMessage(QByteArrayView message);
