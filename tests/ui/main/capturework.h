#pragma once

#include "ui/main/capturecommands.h"

#include <QTest>

// Lets the event loop run until the save or opening the capture commands
// started has ended and its error, if any, has been shown.
inline bool WaitForCaptureWork(const TCaptureCommands &commands)
{
    return QTest::qWaitFor([&commands] { return !commands.isBusy(); }, 20000);
}
