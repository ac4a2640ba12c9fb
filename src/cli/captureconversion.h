#pragma once

#include <QString>

#include <cstdio>

// Exit codes of --convert besides 0 and the bad arguments' 2.
constexpr int ConvertCannotReadOrWrite = 3;

// Copies the datagrams of one capture file to another as they are stored
// (direction, bytes, validity, time), without cutting them again; each
// file's extension, .xml or .pcapng, tells its form. The output appears
// only once whole. Reasons and notes (a damaged tail left out, blocks
// skipped) go to `messages`. Returns the exit code.
[[nodiscard]] int ConvertCaptureFile(const QString &input, const QString &output, FILE *messages);
