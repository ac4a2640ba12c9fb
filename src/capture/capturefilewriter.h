#pragma once

#include <QByteArray>
#include <QString>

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

// Writes datagrams as an XML data file: the declaration, CR LF, then the root
// `data` with one `datagram` element per datagram on a single line, then CR LF.
// The file is replaced atomically; throws AppError when it cannot be written.
void WriteCaptureFile(const QString &fileName, const DatagramRange &datagrams);
// Writes the shown rows of a filtered log in the same form.
void WriteCaptureFile(const QString &fileName, const DatagramFilterIndex &shown);
