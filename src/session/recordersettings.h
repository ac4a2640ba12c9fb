#pragma once

#include "link/connectionnode.h"

#include <QString>

// What the recorder without a window records: the file, its size limit and
// the one link it reads.
struct RecorderSettings
{
    QString fileName;
    // Bytes; 0 for no limit.
    qint64 sizeLimit = 0;

    Connection::Kind kind = Connection::Kind::Serial;
    int comNumber = 0;
    int baudRate = 9600;
    int dataBits = 8;
    Connection::Parity parity = Connection::Parity::None;
    Connection::StopBits stopBits = Connection::StopBits::One;
    Connection::FlowControl flowControl = Connection::FlowControl::None;

    QString address;
    int port = 0;
};
