#pragma once

#include <QString>

// Figures of this process (or another one) that the benchmarks of the main
// window's links report, and the sizes they are told to run with.

constexpr double Megabyte = 1e6;

// A number from the environment; the fallback when it is unset or not a
// number.
[[nodiscard]] double EnvironmentNumber(const char *name, double fallback);

// User and system CPU seconds of this process, its threads included, with
// the page faults and context switches that drive much of the system time.
struct CpuTime
{
    double user = 0;
    double system = 0;
    double pageFaults = 0;
    double contextSwitches = 0;

    [[nodiscard]] double total() const { return user + system; }
    CpuTime operator-(const CpuTime &earlier) const
    {
        return {user - earlier.user, system - earlier.system, pageFaults - earlier.pageFaults,
                contextSwitches - earlier.contextSwitches};
    }
};

[[nodiscard]] CpuTime CurrentCpuTime();
// The calling thread's alone: what a benchmark's own watcher costs, taken
// off the program's figure.
[[nodiscard]] CpuTime CurrentThreadCpuTime();

// A "Vm...:  1234 kB" figure of /proc/<pid>/status, in bytes; -1 when
// unknown.
[[nodiscard]] qint64 StatusBytes(const char *name, const QString &pid = QStringLiteral("self"));

// Hands freed memory back and makes the current resident size the peak, so
// that the next peak is that of what follows. False where the system cannot.
bool ResetPeakMemory();
