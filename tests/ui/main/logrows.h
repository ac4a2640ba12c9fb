#pragma once

#include "capture/capturerows.h"
#include "ui/main/mainwindow.h"
#include "ui/main/terminallogview.h"

// The log's rows as "Rx 2A6100... valid" lines, for comparing whole logs.
inline QStringList logRows(const TfMainTarvelTerm &window)
{
    QStringList rows;
    for (quint64 i = 0; i < window.logView()->rowCount(); ++i)
        rows << DatagramRow(window.logView()->row(i));
    return rows;
}
