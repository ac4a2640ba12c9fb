#pragma once

#include "capture/capturefilereader.h"
#include "capture/datagramstore.h"
#include "capturingsplitter.h"

#include <QStringList>

// A datagram as "Rx 2A6100... valid", for comparing whole captures.
inline QString DatagramRow(const Datagram &datagram)
{
    return QStringLiteral("%1 %2 %3")
        .arg(DirectionName(datagram.direction),
             QString::fromLatin1(datagram.data.toByteArray().toHex().toUpper()),
             datagram.valid ? QStringLiteral("valid") : QStringLiteral("invalid"));
}

inline QStringList CaptureRows(const DatagramRange &capture)
{
    QStringList rows;
    for (quint64 i = 0; i < capture.size(); ++i)
        rows << DatagramRow(capture.at(i));
    return rows;
}

// The rows of a capture file as the program opens it: cut again by a fresh
// splitter. `dropped`, when given, gets the bytes of a damaged tail left out.
inline QStringList OpenedRows(const QString &path, qsizetype *dropped = nullptr)
{
    const TCaptureFileReader reader(path);
    CapturingSplitter opened;
    opened.Load(reader);
    if (dropped)
        *dropped = reader.droppedBytes();
    return CaptureRows(opened.datagrams());
}
