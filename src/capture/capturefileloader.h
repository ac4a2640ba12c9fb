#pragma once

#include "capturefilereader.h"
#include "datagrambatch.h"
#include "tarvelparser.h"

#include <QString>

#include <array>
#include <functional>
#include <stop_token>

// What a capture file leaves waiting once its datagrams are cut again: the
// bytes of each direction that form no datagram yet, with the time of the
// file's last datagram of that direction.
struct CaptureFileLeftover
{
    QByteArray bytes;
    qint64 time = Datagram::NoTime;
};

// Opening a capture file apart from the traffic: the file is checked whole
// first, then each of its datagrams is handed without force to a splitter
// of its own, so that its rules cut the bytes again, and what it cuts goes
// out in batches marked loaded. Used by one thread at a time, which need
// not be the one that made it.
class CaptureFileLoader
{
public:
    using Progress = TCaptureFileReader::Progress;
    using Sink = std::function<void(const DatagramBatch &batch)>;

    // Opens the file; throws AppError when it cannot be read.
    explicit CaptureFileLoader(const QString &fileName);

    [[nodiscard]] qint64 fileSize() const { return m_reader.fileSize(); }

    // Reads the whole file and throws AppError, naming the file, when it
    // cannot be read or is not well-formed XML. Hex text is not looked at.
    void Check(const Progress &progress = {}, std::stop_token stop = {}) const;
    // Cuts the file's datagrams and hands the sink one batch for each piece
    // of the file read (see CaptureFileBatch for its bounds) that cut any.
    // Throws as TCaptureFileReader::HandOver does, after handing over what
    // was cut before the fault. Returns the file's datagrams handed to the
    // splitter.
    qsizetype Load(const Sink &sink, const Progress &progress = {}, std::stop_token stop = {});

    // What the splitter still waits on after Load().
    [[nodiscard]] CaptureFileLeftover leftover(Direction direction) const;
    // The bytes of a damaged tail left out (see TCaptureFileReader).
    [[nodiscard]] qsizetype droppedBytes() const { return m_reader.droppedBytes(); }
    // What the reading skipped (see TCaptureFileReader::notes).
    [[nodiscard]] const QStringList &notes() const { return m_reader.notes(); }

private:
    TCaptureFileReader m_reader;
    TTarvelParser m_splitter;
    DatagramBatchBuilder m_cut;
    std::array<qint64, 2> m_lastTime{Datagram::NoTime, Datagram::NoTime};
};
