#pragma once

#include <QString>
#include <QStringList>

// Wireshark's way to capture from a program of ours: it asks the extcap
// program for its interfaces, their link type and their settings, then runs
// it to capture into a pipe it reads. Interfaces: each serial port with a
// device present or a mapping of its own (by port number), each other
// present serial device (by path), a TCP link, and the running window
// (through its tap socket).
struct ExtcapRequest
{
    enum class Query
    {
        Interfaces,
        Dlts,
        Config,
        Capture,
        Fail
    };
    Query query = Query::Fail;
    QString interface;
    QString fifo;
    // The link's settings, as the recorder's options (--baud 115200 ...).
    QStringList linkArguments;
    // Fail: the reason.
    QString error;
};

// Reads Wireshark's arguments, the program's name first. Options of the
// extcap protocol this program has no use for are passed over.
[[nodiscard]] ExtcapRequest ParseExtcapArguments(const QStringList &arguments);

// The answers to the queries, each line ending in a newline.
[[nodiscard]] QString ExtcapInterfaces();
[[nodiscard]] QString ExtcapDlts(const QString &interface);
[[nodiscard]] QString ExtcapConfig(const QString &interface);

// The recorder's command line for a capture: the link of the interface
// with the settings chosen, recorded as pcapng to the pipe.
[[nodiscard]] QStringList ExtcapRecorderArguments(const ExtcapRequest &request);

// The interface of the running window.
[[nodiscard]] bool IsWindowInterface(const QString &interface);
