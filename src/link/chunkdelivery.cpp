#include "chunkdelivery.h"

#include "chunkqueue.h"

#include <QDateTime>
#include <QElapsedTimer>

TChunkDelivery::TChunkDelivery(std::shared_ptr<TChunkQueue> queue, QObject *parent)
    : QObject(parent), m_queue(std::move(queue)), m_gather(new QTimer(this))
{
    m_gather->setSingleShot(true);
    m_gather->setTimerType(Qt::PreciseTimer);
    m_gather->setInterval(GatherMs);
    connect(m_gather, &QTimer::timeout, this, &TChunkDelivery::lookAgain);
}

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

// Letting go also looks at the queue: the reader asks for no wake-up
// while the delivery has not let go of it.
void TChunkDelivery::hold(bool held)
{
    m_held = held;
    if (!held)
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
            m_gather->start();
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

void TChunkDelivery::lookAgain()
{
    if (!m_queue->releaseIfEmpty())
        schedule();
}
