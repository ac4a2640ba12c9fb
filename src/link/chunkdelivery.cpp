#include "chunkdelivery.h"

#include "chunkqueue.h"

#include <QDateTime>
#include <QElapsedTimer>

TChunkDelivery::TChunkDelivery(std::shared_ptr<TChunkQueue> queue, QObject *parent)
    : QObject(parent), m_queue(std::move(queue))
{}

void TChunkDelivery::restart(quint64 generation)
{
    m_generation = generation;
    m_endPending = false;
    m_queue->restart(generation);
}

void TChunkDelivery::wake(quint64 generation)
{
    if (generation == m_generation)
        schedule();
}

void TChunkDelivery::endAfterQueued(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_endPending = true;
    schedule();
}

void TChunkDelivery::hold(bool held)
{
    m_held = held;
    if (!held && (!m_queue->isEmpty() || m_endPending))
        schedule();
}

void TChunkDelivery::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &TChunkDelivery::deliver, Qt::QueuedConnection);
}

// Hands chunks over until the queue is empty or the turn is used up; the
// rest follows in a later turn of the event loop.
void TChunkDelivery::deliver()
{
    m_scheduled = false;
    const quint64 generation = m_generation;
    QElapsedTimer turn;
    turn.start();
    // A receiver may hold the delivery, or restart it, in the middle.
    while (generation == m_generation && !m_held) {
        const QByteArray chunk = m_queue->take(ChunkBytes);
        if (chunk.isEmpty()) {
            if (std::exchange(m_endPending, false))
                emit ended();
            return;
        }
        if (m_queue->readerMayResume())
            emit readerMayResume();
        emit bytesArrived(chunk, QDateTime::currentMSecsSinceEpoch());
        if (turn.elapsed() >= TurnMs) {
            schedule();
            return;
        }
    }
}
