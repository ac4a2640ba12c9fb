#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stop_token>
#include <string_view>

class DatagramFilterIndex;
class DatagramRange;
struct Datagram;

// What comes before the first and after the last `datagram` element of a
// data file.
inline constexpr std::string_view CaptureFileHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
inline constexpr std::string_view CaptureFileTail = "</data>\r\n";

// Appends one `datagram` element: direction, data in upper-case hex,
// validity, and the time when the datagram has one.
void AppendDatagramElement(QByteArray &out, const Datagram &datagram);

// Follows a long write: `report` hears how many datagrams of how many are
// written, now and then; a stop asked for through `stop` ends the write and
// leaves the file as it was.
struct CaptureWriteProgress
{
    std::function<void(quint64 written, quint64 total)> report;
    std::stop_token stop;
};

// Writes datagrams as an XML data file: the declaration, CR LF, then the root
// `data` with one `datagram` element per datagram on a single line, then CR LF.
// The file is replaced atomically; throws AppError when it cannot be written.
// Returns false when the write was stopped.
bool WriteCaptureFile(const QString &fileName, const DatagramRange &datagrams,
                      const CaptureWriteProgress &progress = {});
// Writes the shown rows of a filtered log in the same form.
bool WriteCaptureFile(const QString &fileName, const DatagramFilterIndex &shown,
                      const CaptureWriteProgress &progress = {});
