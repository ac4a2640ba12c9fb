#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class TChunkQueue;

// Hands the bytes that a link's reading thread queued to the thread this
// object lives on: chunks of at most ChunkBytes, each announced with the
// time it was handed over, in turns of at most TurnMs, so that the event
// loop keeps answering however fast the link is. After the queue runs empty
// it looks once more GatherMs later before it asks the reader to wake it
// again: under a flood the bytes of many reads are then handed over
// together, at one wake-up, and a single burst waits no longer than that. While held, nothing is
// handed over, and once the queue is full its reader is held back too. An
// end of the link waits until every byte queued before it was handed over.
class TChunkDelivery : public QObject
{
    Q_OBJECT

public:
    // How long one turn of handing over may last at most (plus the
    // processing of one chunk) before the event loop gets its turn.
    static constexpr int TurnMs = 4;
    static constexpr qsizetype ChunkBytes = 64 * 1024;
    static constexpr int GatherMs = 1;

    explicit TChunkDelivery(std::shared_ptr<TChunkQueue> queue, QObject *parent = nullptr);

    // A new connection of the link: what is queued from earlier ones, and
    // their end, are dropped.
    void restart(quint64 generation);
    [[nodiscard]] quint64 generation() const { return m_generation; }

    // Bytes of the connection were queued.
    void wake(quint64 generation);
    // The connection ended after the bytes queued so far.
    void endAfterQueued(quint64 generation);

    void hold(bool held);
    [[nodiscard]] bool isHeld() const { return m_held; }

signals:
    void bytesArrived(const QByteArray &bytes, qint64 time);
    // The queue has room again for a reader that waited for it.
    void readerMayResume();
    // Every byte before the connection's end has been handed over.
    void ended();

private:
    void schedule();
    void deliver();
    void lookAgain();

    std::shared_ptr<TChunkQueue> m_queue;
    QTimer *m_gather;
    quint64 m_generation = 0;
    bool m_held = false;
    bool m_scheduled = false;
    bool m_endPending = false;
};
