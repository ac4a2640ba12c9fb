/*
 * Reads figures of the running process, or of another one by pid: CPU time and fault and switch
 * counts through getrusage, and memory lines of /proc/<pid>/status. EnvironmentNumber supplies run
 * sizes. ResetPeakMemory comes before a VmHWM baseline taken with StatusBytes, so that a later
 * VmHWM minus that baseline covers only the work in between.
 */
#include "benchfigures.h"

#include <QFile>

#include <malloc.h>
#include <sys/resource.h>

double EnvironmentNumber(const char *name, double fallback)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok ? value : fallback;
}

namespace {
CpuTime CpuTimeOf(int who)
{
    rusage usage = {};
    ::getrusage(who, &usage);
    // Each timeval is turned into seconds. Minor and major page faults are summed, as are
    // voluntary and involuntary context switches.
    return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6,
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6,
            double(usage.ru_minflt + usage.ru_majflt), double(usage.ru_nvcsw + usage.ru_nivcsw)};
}
} // namespace

CpuTime CurrentCpuTime()
{
    return CpuTimeOf(RUSAGE_SELF);
}

CpuTime CurrentThreadCpuTime()
{
    return CpuTimeOf(RUSAGE_THREAD);
}

qint64 StatusBytes(const char *name, const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

bool ResetPeakMemory()
{
    ::malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
