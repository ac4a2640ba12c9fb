#include "memorybudget.h"

#include "regionpool.h"

#include <QByteArray>
#include <QFile>

#include <limits>

#include <malloc.h>
#include <unistd.h>

namespace {

// Without figures from the system, nothing is held back.
constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

QByteArray readProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // Files under /proc report no size; they are read to their end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

MemoryBudget MemoryBudget::fromSystem()
{
    bool isNumber = false;
    const qulonglong megabytes = qEnvironmentVariable(EnvironmentVariable).toULongLong(&isNumber);
    if (isNumber)
        return MemoryBudget(std::size_t(megabytes) * 1000 * 1000);
    const std::size_t available = availableBytes();
    if (available == 0)
        return MemoryBudget(Unlimited);
    return MemoryBudget(residentBytes() + available / 2);
}

void MemoryBudget::returnFreedMemory()
{
    TRegionPool::instance().releaseSpare();
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

// The second number of /proc/self/statm, in pages.
std::size_t MemoryBudget::residentBytes()
{
    const QList<QByteArray> fields = readProcFile("/proc/self/statm").split(' ');
    if (fields.size() < 2)
        return 0;
    return std::size_t(fields[1].toULongLong()) * std::size_t(::sysconf(_SC_PAGESIZE));
}

// The line "MemAvailable:  <n> kB" of /proc/meminfo.
std::size_t MemoryBudget::availableBytes()
{
    for (const QByteArray &line : readProcFile("/proc/meminfo").split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        return fields.size() >= 2 ? std::size_t(fields[1].toULongLong()) * 1024 : 0;
    }
    return 0;
}
