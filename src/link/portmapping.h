#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Serial ports are chosen by number, 1 to 200. A number resolves to a device
// path through the port-mapping folder first (an entry "COM<n>" that is a
// symbolic link to the device, or a file holding its path), then through a
// fixed table: COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96
// /dev/ttyACM0-31, COM97-112 /dev/ttyAMA0-15, COM113-128 /dev/rfcomm0-15.
// Numbers 129 to 200 exist only through the folder.

constexpr int FirstPortNumber = 1;
constexpr int LastPortNumber = 200;

// Numbers the program gives to devices named by their path, when no number
// resolves to them yet.
constexpr int FirstAssignedPortNumber = 129;

// The folder named by TARVEL_COM_DIR, else tarvel-terminal/ports in the
// user's configuration folder ($XDG_CONFIG_HOME, ~/.config by default). The
// folder may not exist: it is made when the first entry is written.
[[nodiscard]] QString PortMappingFolder();

// The device path of a port number, or empty when the number maps to none.
[[nodiscard]] QString SerialPortPath(int number);

// One entry of the port list.
struct PortListEntry
{
    int number = 0;
    QString path;         // empty when the number maps to no path
    bool present = false; // the device exists now
    QString description;  // the adapter's description, when known
    QString stableName;   // its link in /dev/serial/by-id, when it has one
};

// All 200 numbers, in order, with what is present now.
[[nodiscard]] QList<PortListEntry> AvailablePorts();

// The same entries, those with a present device first; each part keeps its
// order.
[[nodiscard]] QList<PortListEntry> PresentFirst(QList<PortListEntry> ports);

// The links of a folder such as /dev/serial/by-id (whose names stay the same
// when an adapter is plugged in again), by the real path of their target.
[[nodiscard]] QHash<QString, QString> StableDeviceNames(const QString &folder);

// The outcome of giving a device path a port number.
struct DevicePortNumber
{
    enum class Failure
    {
        None,
        FolderNotWritable, // error tells why
        NoFreeNumber,      // 129 to 200 all have entries
    };
    int number = 0; // 0 on failure
    Failure failure = Failure::None;
    QString error;
};

// The port number of a device path (a relative path counts from /dev): the
// first number that resolves to the same device already, through the
// mapping folder or the fixed table; else the first number from 129 on
// without a folder entry, for which an entry COM<n> linking to the device is
// written. The entry appears whole or not at all.
[[nodiscard]] DevicePortNumber PortNumberForDevice(const QString &devicePath);
