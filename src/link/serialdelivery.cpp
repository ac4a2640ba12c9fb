/*
 * Reads an opened serial port on a TSerialReader thread that copies bytes into a shared
 * TChunkQueue and, through queued calls, wakes a TChunkDelivery on this object's thread, which
 * emits the bytes and, after the reader ends, the end. Every opening and closing raises a
 * generation number that tags commits, wakes and the reader's end, so those of an earlier opening
 * are told apart from the current one's.
 */
#include "serialdelivery.h"

#include "chunkdelivery.h"
#include "chunkqueue.h"
#include "serialport.h"
#include "serialreader.h"

#include <cstring>

TSerialDelivery::TSerialDelivery(TSerialPort &port, QObject *parent, std::size_t queueLimit)
    : QObject(parent), m_port(port), m_queue(std::make_shared<TChunkQueue>(queueLimit)),
      m_delivery(new TChunkDelivery(m_queue, this))
{
    m_port.setReadsItself(true);
    connect(&m_port, &TSerialPort::portOpened, this, &TSerialDelivery::startReading);
    connect(&m_port, &TSerialPort::portClosed, this, &TSerialDelivery::stopReading);
    connect(m_delivery, &TChunkDelivery::bytesArrived, this, &TSerialDelivery::bytesArrived);
    connect(m_delivery, &TChunkDelivery::ended, this, &TSerialDelivery::deviceEnded);
}

TSerialDelivery::~TSerialDelivery() = default;

void TSerialDelivery::hold(bool held)
{
    m_delivery->hold(held);
}

std::size_t TSerialDelivery::queuedBytes() const
{
    return m_queue->size();
}

quint64 TSerialDelivery::bytesRead() const
{
    return m_queue->bytesCommitted();
}

void TSerialDelivery::startReading()
{
    // The previous reader goes before its successor takes the newly opened port's descriptor.
    m_reader.reset();
    const quint64 generation = ++m_generation;
    m_delivery->restart(generation);
    // Copies for the reader thread's callbacks: the queue is shared, and the delivery is a child
    // of this object.
    const std::shared_ptr<TChunkQueue> queue = m_queue;
    TChunkDelivery *delivery = m_delivery;
    m_reader = std::make_unique<TSerialReader>(
        m_port.takeReadDescriptor(),
        [queue, delivery, generation](QByteArrayView bytes) {
            const std::span<char> room = queue->room(std::size_t(bytes.size()));
            std::memcpy(room.data(), bytes.data(), std::size_t(bytes.size()));
            // A wake is queued only when the commit reports one is needed for this generation.
            if (queue->commit(generation, std::size_t(bytes.size())))
                QMetaObject::invokeMethod(
                    delivery, [delivery, generation] { delivery->wake(generation); },
                    Qt::QueuedConnection);
        },
        [this, generation] {
            // The end is passed to this thread, tagged with the opening it belongs to.
            QMetaObject::invokeMethod(
                this, [this, generation] { readerEnded(generation); }, Qt::QueuedConnection);
        },
        [queue] { return queue->hasRoom(); });
}

// Bytes still queued from a port that was closed are let go with it.
void TSerialDelivery::stopReading()
{
    m_reader.reset();
    m_delivery->restart(++m_generation);
}

void TSerialDelivery::readerEnded(quint64 generation)
{
    m_delivery->endAfterQueued(generation);
}
