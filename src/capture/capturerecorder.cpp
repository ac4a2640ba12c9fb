#include "capturerecorder.h"

#include "capturefilewriter.h"
#include "core/apperror.h"
#include "recordingfile.h"

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// A queued datagram: this header, then `length` bytes.
struct QueuedHeader
{
    qint64 time;
    quint64 length;
    quint8 direction;
    quint8 valid;
};

// The writer is woken before its interval once this much waits.
constexpr qsizetype EarlyWakeBytes = 256 << 10;
// Elements are written in pieces of about this size, so that the text of a
// large batch (several times its bytes) is never held whole.
constexpr qsizetype WriteChunkBytes = 1 << 20;

} // namespace

TCaptureRecorder::TCaptureRecorder(QObject *parent) : QObject(parent) {}

TCaptureRecorder::~TCaptureRecorder()
{
    Stop();
}

void TCaptureRecorder::Start(const QString &fileName, qint64 sizeLimit)
{
    Stop();
    auto file = std::make_shared<TRecordingFile>(fileName, sizeLimit);
    m_fileName = fileName;
    m_fileSize = file->size();
    m_failed = false;
    m_stopping = false;
    m_queue.clear();
    m_writer = std::make_unique<std::thread>([this, file] { writeLoop(file); });
}

void TCaptureRecorder::Stop()
{
    if (!m_writer)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    joinWriter();
}

void TCaptureRecorder::joinWriter()
{
    m_writer->join();
    m_writer.reset();
}

void TCaptureRecorder::Append(const Datagram &datagram)
{
    if (!m_writer || m_failed)
        return;
    const QueuedHeader header{datagram.time, quint64(datagram.data.size()),
                              quint8(datagram.direction), quint8(datagram.valid)};
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.append(reinterpret_cast<const char *>(&header), sizeof header);
        m_queue.append(datagram.data);
        m_queuedBytes = m_queue.size();
        wake = m_queue.size() >= EarlyWakeBytes;
    }
    if (wake)
        m_wake.notify_one();
}

bool TCaptureRecorder::takeQueue(QByteArray &batch)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(WriteIntervalMs),
                    [this] { return m_stopping || m_queue.size() >= EarlyWakeBytes; });
    batch.swap(m_queue);
    // Both buffers keep their capacity: no new pages for every batch.
    m_queue.resize(0);
    m_queuedBytes = 0;
    return !m_stopping;
}

void TCaptureRecorder::writeBatch(TRecordingFile &file, const QByteArray &batch,
                                  QByteArray &elements)
{
    elements.resize(0);
    qsizetype at = 0;
    while (at < batch.size()) {
        QueuedHeader header;
        std::memcpy(&header, batch.constData() + at, sizeof header);
        at += qsizetype(sizeof header);
        Datagram datagram;
        datagram.direction = Direction(header.direction);
        datagram.valid = header.valid != 0;
        datagram.time = header.time;
        datagram.data = QByteArrayView(batch.constData() + at, qsizetype(header.length));
        at += qsizetype(header.length);

        const qsizetype before = elements.size();
        AppendDatagramElement(elements, datagram);
        if (!file.fits(elements.size()) && (before > 0 || !file.isEmpty())) {
            // The element that does not fit goes to the next part.
            file.append(QByteArrayView(elements).first(before));
            const QString part = file.rotate();
            QMetaObject::invokeMethod(this, [this, part] { emit rotated(part); });
            elements.remove(0, before);
        } else if (elements.size() >= WriteChunkBytes) {
            file.append(elements);
            elements.resize(0);
        }
    }
    if (!elements.isEmpty())
        file.append(elements);
    m_fileSize = file.size();
}

void TCaptureRecorder::writeLoop(std::shared_ptr<TRecordingFile> file)
{
    QByteArray batch;
    QByteArray elements;
    Clock::time_point lastSync = Clock::now();
    bool unsynced = true;
    try {
        for (bool running = true; running;) {
            running = takeQueue(batch);
            if (!batch.isEmpty()) {
                writeBatch(*file, batch, elements);
                unsynced = true;
            }
            const Clock::time_point now = Clock::now();
            if (unsynced &&
                (!running || now - lastSync >= std::chrono::milliseconds(SyncIntervalMs))) {
                file->sync();
                lastSync = now;
                unsynced = false;
            }
        }
    } catch (const AppError &error) {
        m_failed = true;
        reportFailure(error.message());
    }
}

void TCaptureRecorder::reportFailure(const QString &reason)
{
    QMetaObject::invokeMethod(this, [this, reason] {
        // Stop() may have joined the writer already; the reason is told all
        // the same.
        if (m_writer && m_failed)
            joinWriter();
        emit failed(reason);
    });
}
