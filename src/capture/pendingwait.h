#pragma once

#include <QtGlobal>

// What received or sent bytes that form no datagram yet are waiting for, by
// the rules that cut them (see TTarvelParser::WaitingFor).
struct PendingWait
{
    enum class Kind
    {
        Nothing,   // no byte waits
        MoreBytes, // too few bytes for any rule to look at
        EndOfLine, // a line, cut at its CR
        Frame,     // a format-97 frame of frameLength bytes
        NoRule     // a second byte of 0: only a forced hand-over cuts it
    };
    Kind kind = Kind::Nothing;
    qsizetype frameLength = 0;
    friend bool operator==(const PendingWait &, const PendingWait &) = default;
};
