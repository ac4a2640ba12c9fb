#pragma once

struct CommandLine;

#include <cstdio>

// The recorder without a window: a core application only, so that no
// display is needed. Its first line and status lines go to `statusStream`,
// its failures to standard error. Returns the program's exit code.
int RunRecorder(int argc, char *argv[], const CommandLine &commandLine,
                FILE *statusStream = stderr);

// Replaces this process by the recorder's own program, which loads no
// widget or GUI library and so keeps less memory over days of recording.
// Returns only when that program cannot be started; the recorder then runs
// in this process instead.
void ExecRecorderProgram(char *argv[]);
