#pragma once

#include <QString>

class TTerminalSession;

// What the user must know once the window is shown, or empty: another
// program in the same folder keeps config.xml to itself (this one only
// reads it), and injected bytes cannot reach this window (another program
// has the socket, or the socket cannot be trusted). Call after the window
// has loaded its configuration and the injection server was started.
[[nodiscard]] QString StartupWarning(const TTerminalSession &session, bool injectable);
