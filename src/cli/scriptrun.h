#pragma once

struct CommandLine;

// The exit codes of --run besides the script's own.
constexpr int ScriptErrorExit = 1;
constexpr int ScriptLinkNotOpenExit = 5;
// How long --run waits for its link before it gives up.
constexpr int ScriptLinkWaitMs = 10000;

// --run: opens the link, starts the script once it is open, hands it every
// datagram the link carries and sends what it sends, recording both when
// asked; ends with the script. Its output goes to standard output, its
// error ("file:line: message") to standard error. SIGINT and SIGTERM stop
// it with 130 and 143. No display is needed. Returns the exit code.
int RunScriptCommand(int argc, char *argv[], const CommandLine &commandLine);
