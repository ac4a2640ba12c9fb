#pragma once

#include "captureencoder.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

class DatagramFilterIndex;
class QSaveFile;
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

// Writes a capture file of a form a datagram at a time, in bounded memory.
// The file appears, whole, only when committed: a writer destroyed or
// cancelled before leaves the file as it was. Throws AppError naming the
// file and the reason when it cannot be written.
class TCaptureFileWriter
{
public:
    TCaptureFileWriter(const QString &fileName, CaptureForm form);
    ~TCaptureFileWriter();
    TCaptureFileWriter(const TCaptureFileWriter &) = delete;
    TCaptureFileWriter &operator=(const TCaptureFileWriter &) = delete;

    void append(const Datagram &datagram);
    void cancel();
    void commit();

private:
    void flush();
    [[noreturn]] void fail();

    std::unique_ptr<QSaveFile> m_file;
    CaptureEncoder m_encoder;
    QByteArray m_buffer;
};

// Follows a long write: `report` hears how many datagrams of how many are
// written, now and then; a stop asked for through `stop` ends the write and
// leaves the file as it was.
struct CaptureWriteProgress
{
    std::function<void(quint64 written, quint64 total)> report;
    std::stop_token stop;
};

// Writes datagrams as a capture file of the form. The XML data file is the
// declaration, CR LF, then the root `data` with one `datagram` element per
// datagram on a single line, then CR LF; see Pcapng for the other. The file
// is replaced atomically; throws AppError when it cannot be written.
// Returns false when the write was stopped.
bool WriteCaptureFile(const QString &fileName, CaptureForm form, const DatagramRange &datagrams,
                      const CaptureWriteProgress &progress = {});
// Writes the shown rows of a filtered log.
bool WriteCaptureFile(const QString &fileName, CaptureForm form, const DatagramFilterIndex &shown,
                      const CaptureWriteProgress &progress = {});
