#pragma once

#include "capture/captureencoder.h"
#include "link/connectionnode.h"

#include <QString>

// What the recorder without a window records: the file, its size limit and
// the one link it reads.
struct RecorderSettings
{
    QString fileName;
    // Bytes; 0 for no limit.
    qint64 sizeLimit = 0;
    CaptureForm form = CaptureForm::Xml;

    // A serial link unless the command line names a TCP one.
    Connection::ConnectionSettings link = serialLink();

private:
    static Connection::ConnectionSettings serialLink()
    {
        Connection::ConnectionSettings settings;
        settings.kind = Connection::Kind::Serial;
        return settings;
    }
};
