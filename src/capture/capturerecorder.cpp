#include "capturerecorder.h"

#include "captureencoder.h"
#include "core/apperror.h"
#include "recordingfile.h"
#include "tarvelparser.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <stop_token>
#include <utility>

namespace {

// The writer is woken before its interval once this much waits.
constexpr qsizetype EarlyWakeBytes = 256 << 10;
// Elements are written in pieces of about this size, so that the text of a
// large batch (several times its bytes) is never held whole.
constexpr qsizetype WriteChunkBytes = 256 << 10;

} // namespace

// A queued entry: this header, then `length` bytes.
struct TCaptureRecorder::QueuedHeader
{
    enum Kind : quint8
    {
        // A datagram cut by the caller.
        Cut,
        // Bytes of a link, for the writing thread's splitter.
        Traffic,
        // The end of a link's traffic.
        TrafficEnd
    };

    qint64 time;
    quint64 length;
    Kind kind;
    quint8 direction;
    quint8 valid;
};

// The writing thread's side: turns queued entries into elements and writes
// them to the file in pieces, rotating it when the next element would pass
// its limit.
class TCaptureRecorder::Writer
{
public:
    Writer(TCaptureRecorder &recorder, TRecordingFile &file, CaptureEncoder encoder)
        : m_recorder(recorder), m_file(file), m_encoder(std::move(encoder))
    {}

    void writeBatch(const QByteArray &batch)
    {
        qsizetype at = 0;
        while (at < batch.size()) {
            QueuedHeader header;
            std::memcpy(&header, batch.constData() + at, sizeof header);
            at += qsizetype(sizeof header);
            const QByteArrayView bytes(batch.constData() + at, qsizetype(header.length));
            at += qsizetype(header.length);
            take(header, bytes);
        }
        if (!m_elements.isEmpty())
            m_file.append(m_elements);
        m_elements.resize(0);
        m_recorder.m_fileSize = m_file.size();
        // Told once a batch: the counters share a cache line with what a
        // link's reading thread reads on every queueing.
        m_recorder.m_datagrams += std::exchange(m_datagrams, 0);
        m_recorder.m_invalid += std::exchange(m_invalid, 0);
    }

private:
    void take(const QueuedHeader &header, QByteArrayView bytes)
    {
        const auto direction = Direction(header.direction);
        switch (header.kind) {
        case QueuedHeader::Cut:
            write(Datagram{direction, bytes, header.valid != 0, header.time});
            break;
        case QueuedHeader::Traffic:
            split(bytes, direction, false, header.time);
            break;
        case QueuedHeader::TrafficEnd:
            split({}, direction, true, header.time);
            break;
        }
    }

    void split(QByteArrayView bytes, Direction direction, bool force, qint64 time)
    {
        m_splitter.ProcessData(bytes, direction, force, time, m_cut);
        for (qsizetype i = 0; i < m_cut.size(); ++i)
            write(m_cut.at(i));
        m_cut.clear();
    }

    void write(const Datagram &datagram)
    {
        ++m_datagrams;
        if (!datagram.valid)
            ++m_invalid;
        const qsizetype before = m_elements.size();
        m_encoder.append(m_elements, datagram);
        if (!m_file.fits(m_elements.size()) && (before > 0 || !m_file.isEmpty())) {
            // The element that does not fit goes to the next part.
            m_file.append(QByteArrayView(m_elements).first(before));
            const QString part = m_file.rotate();
            QMetaObject::invokeMethod(
                &m_recorder, [recorder = &m_recorder, part] { emit recorder->rotated(part); });
            m_elements.remove(0, before);
        } else if (m_elements.size() >= WriteChunkBytes) {
            m_file.append(m_elements);
            m_elements.resize(0);
        }
    }

    TCaptureRecorder &m_recorder;
    TRecordingFile &m_file;
    CaptureEncoder m_encoder;
    TTarvelParser m_splitter;
    DatagramBatchBuilder m_cut;
    QByteArray m_elements;
    // Written since the last batch ended.
    quint64 m_datagrams = 0;
    quint64 m_invalid = 0;
};

// Syncs the file every SyncIntervalMs on a thread of its own while
// anything was written since, so that the writing thread goes on formatting
// and writing while the disk catches up. A failed sync is thrown on the
// writing thread by throwFailure().
class TCaptureRecorder::Syncer
{
public:
    explicit Syncer(TRecordingFile &file)
        : m_thread([this, &file](const std::stop_token &stop) { run(file, stop); })
    {}

    void markWritten() { m_written = true; }

    void throwFailure()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_failure.isEmpty())
            throw AppError(m_failure);
    }

private:
    void run(TRecordingFile &file, const std::stop_token &stop)
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, stop, std::chrono::milliseconds(SyncIntervalMs), [] {
            return false;
        }) && !stop.stop_requested()) {
            if (!m_written.exchange(false))
                continue;
            lock.unlock();
            try {
                file.sync();
            } catch (const AppError &error) {
                lock.lock();
                m_failure = error.message();
                return;
            }
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::atomic<bool> m_written = false;
    QString m_failure;
    // Last, so that it stops and is joined before the members it uses go.
    std::jthread m_thread;
};

TCaptureRecorder::TCaptureRecorder(QObject *parent) : QObject(parent) {}

TCaptureRecorder::~TCaptureRecorder()
{
    Stop();
}

void TCaptureRecorder::Start(const QString &fileName, qint64 sizeLimit)
{
    Start(fileName, sizeLimit, CaptureFormOf(fileName));
}

void TCaptureRecorder::Start(const QString &fileName, qint64 sizeLimit, CaptureForm form)
{
    Stop();
    CaptureEncoder encoder(form);
    auto file =
        std::make_shared<TRecordingFile>(fileName, sizeLimit, encoder.head(), encoder.tail());
    m_fileName = fileName;
    m_fileSize = file->size();
    m_failed = false;
    m_stopping = false;
    m_accepting = true;
    m_queue.clear();
    m_datagrams = 0;
    m_invalid = 0;
    m_writer = std::make_unique<std::thread>(
        [this, file, encoder = std::move(encoder), run = ++m_run]() mutable {
            writeLoop(file, std::move(encoder), run);
        });
}

void TCaptureRecorder::askWriterToStop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_accepting = false;
    }
    m_wake.notify_one();
}

void TCaptureRecorder::Stop()
{
    if (!m_writer)
        return;
    askWriterToStop();
    joinWriter();
}

void TCaptureRecorder::StopInBackground()
{
    if (!isRecording())
        return;
    m_closing = true;
    askWriterToStop();
}

void TCaptureRecorder::joinWriter()
{
    m_writer->join();
    m_writer.reset();
    m_closing = false;
}

template <typename Entries>
void TCaptureRecorder::queue(const Entries &entries)
{
    if (m_failed)
        return;
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_accepting)
            return;
        entries([this](const QueuedHeader &header, QByteArrayView bytes) {
            m_queue.append(reinterpret_cast<const char *>(&header), sizeof header);
            m_queue.append(bytes);
        });
        m_queuedBytes = m_queue.size();
        wake = m_queue.size() >= EarlyWakeBytes;
    }
    if (wake)
        m_wake.notify_one();
}

void TCaptureRecorder::queue(const QueuedHeader &header, QByteArrayView bytes)
{
    queue([&](const auto &add) { add(header, bytes); });
}

namespace {

template <typename Header>
Header cutHeader(const Datagram &datagram)
{
    return {datagram.time, quint64(datagram.data.size()), Header::Cut, quint8(datagram.direction),
            quint8(datagram.valid)};
}

} // namespace

void TCaptureRecorder::Append(const Datagram &datagram)
{
    queue(cutHeader<QueuedHeader>(datagram), datagram.data);
}

void TCaptureRecorder::Append(const DatagramBatch &batch)
{
    if (!batch.isLive())
        return;
    queue([&batch](const auto &add) {
        for (const Datagram &datagram : batch)
            add(cutHeader<QueuedHeader>(datagram), datagram.data);
    });
}

void TCaptureRecorder::AppendTraffic(QByteArrayView bytes, Direction direction, qint64 time)
{
    if (!bytes.isEmpty())
        queue({time, quint64(bytes.size()), QueuedHeader::Traffic, quint8(direction), 0}, bytes);
}

void TCaptureRecorder::EndTraffic(Direction direction, qint64 time)
{
    queue({time, 0, QueuedHeader::TrafficEnd, quint8(direction), 0}, {});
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

void TCaptureRecorder::writeLoop(std::shared_ptr<TRecordingFile> file, CaptureEncoder encoder,
                                 quint64 run)
{
    QByteArray batch;
    QString failure;
    try {
        Writer writer(*this, *file, std::move(encoder));
        {
            Syncer syncer(*file);
            for (bool running = true; running;) {
                running = takeQueue(batch);
                if (!batch.isEmpty()) {
                    writer.writeBatch(batch);
                    syncer.markWritten();
                }
                syncer.throwFailure();
            }
        }
        file->sync();
    } catch (const AppError &error) {
        m_failed = true;
        failure = error.message();
    } catch (const std::exception &error) {
        // Out of memory, say: recording stops and says why rather than
        // ending the program with what waits unwritten.
        m_failed = true;
        failure = QString::fromLocal8Bit(error.what());
    }
    QMetaObject::invokeMethod(this, [this, run, failure] { writerEnded(run, failure); });
}

void TCaptureRecorder::writerEnded(quint64 run, const QString &failure)
{
    // Stop() or a new Start() may have joined the thread already; a failure
    // is told all the same, as data of that recording was lost.
    const bool current = run == m_run && m_writer;
    const bool wasClosing = current && m_closing;
    if (current && (wasClosing || !failure.isEmpty()))
        joinWriter();
    if (!failure.isEmpty())
        emit failed(failure);
    else if (wasClosing)
        emit stopped();
}
