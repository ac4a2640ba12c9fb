/*
 * Builds a well-formed format-97 frame for the tests from an address, optional data, SIG and INST,
 * which default to 2 and 0x23.
 */
#pragma once

#include "core/frame97.h"

#include <QByteArray>

// A valid format-97 frame: "*", 97, LEN, ADR, SIG, INST, the data, SUM, CR.
inline QByteArray BusFrame(quint8 adr, const QByteArray &data = {}, quint8 sig = 2,
                           quint8 inst = 0x23)
{
    QByteArray frame = QByteArray::fromHex("2A61");
    // LEN counts ADR, SIG, INST, the data and the trailer, written high byte first.
    const int length = 3 + int(data.size()) + Frame97::TrailerLength;
    frame.append(char(length >> 8));
    frame.append(char(length));
    frame.append(char(adr));
    frame.append(char(sig));
    frame.append(char(inst));
    frame.append(data);
    frame.append(char(FrameChecksum(frame)));
    frame.append(char(Frame97::CarriageReturn));
    return frame;
}
