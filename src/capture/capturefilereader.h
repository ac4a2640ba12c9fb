#pragma once

#include "capturefilebatch.h"
#include "core/direction.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class CaptureFileSource;

// A capture file opened for loading: an XML data file, or a pcapng file
// (told by its first bytes, whatever its name; see PcapngScanner, the rest
// of this comment is about XML). The file is read as a stream, a
// piece at a time, never whole: memory stays bounded whatever its size, and
// faults are found while the datagrams are handed over. Any layout is
// accepted and the root's name is not checked; only the root's direct
// `datagram` children count, with their `direction`, `data` and `time`
// attributes (`valid` is worked out again by whoever cuts the bytes; a
// missing or unreadable `time` is no time).
//
// A reader may be made on one thread and hand over on another, one
// hand-over at a time.
class TCaptureFileReader
{
public:
    // Opens the file; throws AppError with the reason when it cannot be read.
    explicit TCaptureFileReader(const QString &fileName);
    ~TCaptureFileReader();
    TCaptureFileReader(const TCaptureFileReader &) = delete;
    TCaptureFileReader &operator=(const TCaptureFileReader &) = delete;

    // The file's size when it was opened: the length of a progress bar over
    // HandOver.
    [[nodiscard]] qint64 fileSize() const;
    // The bytes of a damaged tail the last hand-over left out; 0 before the
    // first one, for a whole file and for a hand-over that was stopped.
    [[nodiscard]] qsizetype droppedBytes() const { return m_droppedBytes; }
    // What the last hand-over skipped of a pcapng file (blocks of other
    // types, packets of other link types), one line for each kind.
    [[nodiscard]] const QStringList &notes() const { return m_notes; }

    // Takes the datagrams a batch at a time (see CaptureFileBatch for its
    // bounds); an empty one makes a dry run that reads the whole file and
    // checks that it is well-formed, hands nothing over and leaves the
    // `data` attributes undecoded (a pair that is not hex is no fault of it).
    using BatchSink = std::function<void(CaptureFileBatch &&batch)>;
    // `time` is Datagram::NoTime for a datagram without one.
    using Sink = std::function<void(QByteArrayView data, Direction direction, qint64 time)>;
    // Receives the bytes of the file read so far, at most fileSize().
    using Progress = std::function<void(qint64 bytesRead)>;

    // Reads the file from its start and hands the bytes of every `datagram`
    // child of the root to the sink, in document order, once its element
    // has ended. A direction other than exactly "Rx" or "Tx" (missing,
    // empty, another case) skips the element; so do nodes of other names or
    // kinds. Returns the number of datagrams handed over, an empty one
    // included.
    //
    // Faults throw on the way, once the datagrams before them have been
    // handed over, and no datagram after them is: AppError naming the file
    // and the reason when it cannot be read, AppError with the parser's
    // description and the byte offset when it is not well-formed XML,
    // ConversionError at the first `data` pair that is not hexadecimal,
    // naming the file and the datagram (counted from 1 among the `datagram`
    // elements). So a file that is not well-formed may hand some datagrams
    // over before it throws: a caller that must change nothing unless the
    // whole file reads keeps the batches and takes them in only when
    // HandOver returns, or makes a dry run first.
    //
    // A recording cut off in the middle of an append is no fault: when the
    // root `data` was never closed, everything up to the end of its last
    // whole `datagram` child is well-formed and the rest of the file holds
    // no closing `datagram` or `data` tag, the file is read up to there and
    // droppedBytes() tells how many bytes after it were left out. The
    // document ends at a NUL, as for a DOM parser; the bytes from there on
    // are counted as left out too.
    //
    // A stop requested through `stop` is seen before the next datagram is
    // read: the datagrams read until then are handed over and HandOver
    // returns at once.
    //
    // Progress is reported at most once per interval, looking at the clock
    // only every few hundred datagrams and after each piece of the file,
    // and once more at the end.
    qsizetype HandOver(const BatchSink &sink, const Progress &progress = {},
                       std::chrono::milliseconds interval = std::chrono::milliseconds(50),
                       const std::stop_token &stop = {}) const;
    qsizetype HandOver(const Sink &sink, const Progress &progress = {},
                       std::chrono::milliseconds interval = std::chrono::milliseconds(50),
                       const std::stop_token &stop = {}) const;

private:
    qsizetype handOverPcapng(const BatchSink &sink, const Progress &progress,
                             std::chrono::milliseconds interval, const std::stop_token &stop) const;

    // Each hand-over reads the file again from its start.
    std::unique_ptr<CaptureFileSource> m_source;
    // The file is pcapng (see PcapngScanner), not XML.
    bool m_pcapng;
    // What the last hand-over found.
    mutable qsizetype m_droppedBytes = 0;
    mutable QStringList m_notes;
};
