#pragma once

#include "captureencoder.h"
#include "datagrambatch.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TRecordingFile;

// Records datagrams to a capture file (XML or pcapng) as they are cut. The caller's thread
// only queues bytes; a thread of its own formats them and writes them (see
// TRecordingFile for the file's form and its rotation). A caller that has
// cut the datagrams already queues them with Append(); one that only reads
// a link queues its raw bytes with AppendTraffic(), and the writing thread
// cuts them with a splitter of its own, so that the reading thread does no
// more than read.
// What was queued is written within WriteIntervalMs and reaches the disk
// (fdatasync, on a third thread, so that writing goes on meanwhile) within
// about a second, and all of it when recording stops, so
// a crash or a power loss costs at most the last second of traffic.
//
// A write that fails (a full disk, a vanished folder) stops recording;
// failed() tells why, on the thread that owns the recorder.
class TCaptureRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr int WriteIntervalMs = 200;
    static constexpr int SyncIntervalMs = 500;

    explicit TCaptureRecorder(QObject *parent = nullptr);
    ~TCaptureRecorder() override;

    // Begins recording to the file, emptying it when it exists; stops a
    // recording in progress first. `sizeLimit` in bytes, 0 for none. The
    // file's name tells its form unless one is given. Throws AppError when
    // the file cannot be created.
    void Start(const QString &fileName, qint64 sizeLimit = 0);
    void Start(const QString &fileName, qint64 sizeLimit, CaptureForm form);
    // Writes what waits, syncs and closes the file; the file is complete
    // when this returns. Does nothing when no writing thread runs.
    void Stop();
    // Stops taking datagrams and returns at once: the writing thread writes
    // what waits, syncs and closes the file, and stopped() tells when it is
    // complete. For a thread that must not wait for the disk.
    void StopInBackground();

    [[nodiscard]] bool isRecording() const { return m_writer != nullptr && !m_closing; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    // The current file's size on disk, as last written.
    [[nodiscard]] qint64 fileSize() const { return m_fileSize.load(); }

    // Queues the datagram for the file; ignored when not recording. Any
    // thread may queue.
    void Append(const Datagram &datagram);
    // Queues the live datagrams of the batch; loaded ones are no traffic
    // of this run and are left out.
    void Append(const DatagramBatch &batch);
    // Queues bytes of a link for the writing thread's splitter, with the time
    // they were handed over, which the datagrams they complete are stamped
    // with; ignored when not recording.
    void AppendTraffic(QByteArrayView bytes, Direction direction, qint64 time);
    // The traffic of the direction ended (the link closed or was lost):
    // the bytes that wait in the splitter become a datagram of their own.
    void EndTraffic(Direction direction, qint64 time);
    // Datagrams written since Start(), and how many of them are invalid.
    [[nodiscard]] quint64 datagramCount() const { return m_datagrams.load(); }
    [[nodiscard]] quint64 invalidCount() const { return m_invalid.load(); }
    // Bytes queued and not yet taken by the writing thread: a reader that
    // can wait (the link's bytes stay in the link) holds back while many wait.
    [[nodiscard]] qint64 queuedBytes() const { return m_queuedBytes.load(); }

signals:
    // Recording stopped because the file could not be written.
    void failed(const QString &reason);
    // The file of a recording stopped in the background is complete.
    void stopped();
    // The file passed its size limit and was renamed to `part`.
    void rotated(const QString &part);

private:
    struct QueuedHeader;
    class Writer;
    class Syncer;

    void queue(const QueuedHeader &header, QByteArrayView bytes);
    // Queues under one lock what `entries` hands to the adder it is called with.
    template <typename Entries>
    void queue(const Entries &entries);
    void writeLoop(std::shared_ptr<TRecordingFile> file, CaptureEncoder encoder, quint64 run);
    [[nodiscard]] bool takeQueue(QByteArray &batch);
    void askWriterToStop();
    void writerEnded(quint64 run, const QString &failure);
    void joinWriter();

    QString m_fileName;
    std::unique_ptr<std::thread> m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Datagrams waiting for the writer, each a fixed header and its bytes.
    QByteArray m_queue;
    bool m_stopping = false;
    // Taking datagrams: from Start() until the writing thread is asked to
    // stop. Looked at under the lock, as a link's reading thread may queue.
    bool m_accepting = false;
    // Stopped in the background, the writing thread still finishing.
    bool m_closing = false;
    // Counts recordings, so that the end of an earlier one's writing thread
    // is told apart from the current one's.
    quint64 m_run = 0;
    std::atomic<bool> m_failed = false;
    std::atomic<qint64> m_fileSize = 0;
    std::atomic<qint64> m_queuedBytes = 0;
    std::atomic<quint64> m_datagrams = 0;
    std::atomic<quint64> m_invalid = 0;
};
