#include "portmapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixed table: consecutive port numbers on consecutive device numbers.
struct DeviceRange
{
    int firstNumber;
    int count;
    const char16_t *prefix;
};

constexpr DeviceRange FixedTable[] = {
    {1, 32, u"/dev/ttyS"},    {33, 32, u"/dev/ttyUSB"},  {65, 32, u"/dev/ttyACM"},
    {97, 16, u"/dev/ttyAMA"}, {113, 16, u"/dev/rfcomm"},
};

QString fixedPath(int number)
{
    for (const DeviceRange &range : FixedTable) {
        if (number >= range.firstNumber && number < range.firstNumber + range.count)
            return QString::fromUtf16(range.prefix) + QString::number(number - range.firstNumber);
    }
    return {};
}

// The entry COM<n> of the mapping folder: a symbolic link names the device
// by its target, a regular file by the first line of its text (a relative
// path counts from the folder); anything else (a device node put there)
// is the device itself. Empty when there is no usable entry.
QString mappedPath(int number)
{
    const QDir folder(PortMappingFolder());
    QString entry = folder.filePath(QStringLiteral("COM%1").arg(number));
    const QFileInfo info(entry);
    if (info.isSymLink())
        return info.symLinkTarget();
    if (!info.exists() || info.isDir())
        return {};
    if (!info.isFile())
        return entry;
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString target = QString::fromLocal8Bit(file.readLine(4096)).trimmed();
    if (target.isEmpty())
        return {};
    return QDir::cleanPath(folder.absoluteFilePath(target));
}

QString entryName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

// The real path of a device, for comparing two names of it; empty when it
// does not exist.
QString realPath(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The first port number whose path names the device, by its text or, when
// the device exists, by its real path; 0 for none.
int numberResolvingTo(const QString &device)
{
    const QString real = realPath(device);
    for (int number = FirstPortNumber; number <= LastPortNumber; ++number) {
        const QString path = SerialPortPath(number);
        if (path.isEmpty())
            continue;
        if (QDir::cleanPath(path) == device || (!real.isEmpty() && realPath(path) == real))
            return number;
    }
    return 0;
}

// Any entry counts, also a link whose device is gone or one that cannot be
// examined: only a name that surely is not there (nor its folder) is free.
bool hasEntry(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

QString systemError(const QString &path, int error)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

QString makeFolder(const QString &folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return QStringLiteral("%1: %2").arg(folder, QString::fromStdString(error.message()));
    return {};
}

enum class EntryWrite
{
    Written,
    Taken, // another program wrote that entry meanwhile
    Failed,
};

// The link is made under a name of its own and then renamed to the entry,
// which must not exist yet: readers see the whole entry or none, and an
// entry written meanwhile by someone else is never replaced.
EntryWrite writeEntry(const QDir &folder, int number, const QString &device, QString *error)
{
    const QByteArray entry = QFile::encodeName(folder.filePath(entryName(number)));
    const QByteArray temporary = QFile::encodeName(
        folder.filePath(QStringLiteral(".%1.%2.new").arg(entryName(number)).arg(::getpid())));
    ::unlink(temporary.constData()); // left by an interrupted run of this process id
    if (::symlink(QFile::encodeName(device).constData(), temporary.constData()) != 0) {
        *error = systemError(folder.path(), errno);
        return EntryWrite::Failed;
    }
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, entry.constData(),
                    RENAME_NOREPLACE) == 0)
        return EntryWrite::Written;
    const int failure = errno;
    ::unlink(temporary.constData());
    if (failure == EEXIST)
        return EntryWrite::Taken;
    *error = systemError(QFile::decodeName(entry), failure);
    return EntryWrite::Failed;
}

DevicePortNumber assignNumber(const QString &device)
{
    const QDir folder(PortMappingFolder());
    for (int number = FirstAssignedPortNumber; number <= LastPortNumber; ++number) {
        if (hasEntry(folder.filePath(entryName(number))))
            continue;
        QString error = makeFolder(folder.path());
        if (error.isEmpty()) {
            switch (writeEntry(folder, number, device, &error)) {
            case EntryWrite::Written:
                return {number, DevicePortNumber::Failure::None, {}};
            case EntryWrite::Taken:
                continue;
            case EntryWrite::Failed:
                break;
            }
        }
        return {0, DevicePortNumber::Failure::FolderNotWritable, error};
    }
    return {0, DevicePortNumber::Failure::NoFreeNumber, {}};
}

} // namespace

QString PortMappingFolder()
{
    QString folder = qEnvironmentVariable("TARVEL_COM_DIR");
    if (!folder.isEmpty())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarvel-terminal/ports");
}

QString SerialPortPath(int number)
{
    if (number < FirstPortNumber || number > LastPortNumber)
        return {};
    const QString mapped = mappedPath(number);
    return mapped.isEmpty() ? fixedPath(number) : mapped;
}

QList<PortListEntry> AvailablePorts()
{
    // The adapters the system knows, by the real path of their device.
    QHash<QString, QString> descriptions;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        const QString real = QFileInfo(info.systemLocation()).canonicalFilePath();
        if (!real.isEmpty())
            descriptions.insert(real, info.description());
    }

    const QHash<QString, QString> stableNames =
        StableDeviceNames(QStringLiteral("/dev/serial/by-id"));

    QList<PortListEntry> ports;
    ports.reserve(LastPortNumber - FirstPortNumber + 1);
    for (int number = FirstPortNumber; number <= LastPortNumber; ++number) {
        PortListEntry entry;
        entry.number = number;
        entry.path = SerialPortPath(number);
        if (!entry.path.isEmpty()) {
            const QString real = QFileInfo(entry.path).canonicalFilePath();
            entry.present = !real.isEmpty();
            if (entry.present) {
                entry.description = descriptions.value(real);
                entry.stableName = stableNames.value(real);
            }
        }
        ports.append(entry);
    }
    return ports;
}

QList<PortListEntry> PresentFirst(QList<PortListEntry> ports)
{
    std::stable_partition(ports.begin(), ports.end(),
                          [](const PortListEntry &port) { return port.present; });
    return ports;
}

QHash<QString, QString> StableDeviceNames(const QString &folder)
{
    QHash<QString, QString> names;
    const QFileInfoList links = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        const QString real = link.isSymLink() ? link.canonicalFilePath() : QString();
        if (!real.isEmpty() && !names.contains(real))
            names.insert(real, link.fileName());
    }
    return names;
}

DevicePortNumber PortNumberForDevice(const QString &devicePath)
{
    const QString device =
        QDir::cleanPath(QDir(QStringLiteral("/dev")).absoluteFilePath(devicePath));
    const int known = numberResolvingTo(device);
    if (known != 0)
        return {known, DevicePortNumber::Failure::None, {}};
    return assignNumber(device);
}
