#pragma once

#include <QString>

// Copies what the running window's tap sends (pcapng) to the pipe, until
// SIGTERM or SIGINT, or until the window closes. Returns the exit code: 0,
// or 3 when no window of this user can be tapped or the pipe cannot be
// opened, with the reason on standard error.
int RunTapCopy(int argc, char *argv[], const QString &pipe);
