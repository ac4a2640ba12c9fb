/*
 * Passes bytes from a reading thread to a consumer. The reader writes into a mapped region through
 * room and commit, and pieces of that region wait under m_mutex until take copies them out in
 * order. A generation number drops the bytes of earlier connections. m_consumerAlerted limits
 * wake-ups to the first commit after the queue ran empty, and m_readerWaiting makes the reader's
 * resume signal come once.
 */
#include "chunkqueue.h"

#include <algorithm>
#include <vector>

std::span<char> TChunkQueue::room(std::size_t minimum)
{
    if (!m_region || m_region->size() - m_regionUsed < minimum) {
        // A new region is made when the rest of the current one is too small; the old region lives
        // on through the pieces that still hold it. A request above RegionSize gets a region of
        // exactly that size.
        m_region = std::make_shared<TMappedRegion>(std::max(minimum, RegionSize));
        m_regionUsed = 0;
    }
    return {m_region->data() + m_regionUsed, m_region->size() - m_regionUsed};
}

bool TChunkQueue::commit(quint64 generation, std::size_t count)
{
    if (count == 0)
        return false;
    // The piece starts where room's span began, so the bytes must have been written there, and
    // count must not exceed that span.
    Piece piece{m_region, m_region->data() + m_regionUsed, count};
    m_regionUsed += count;
    std::lock_guard lock(m_mutex);
    // A commit for an old generation has already advanced m_regionUsed, so its bytes are skipped
    // rather than written over.
    if (generation != m_generation)
        return false;
    m_pieces.push_back(std::move(piece));
    m_pending += count;
    m_bytesCommitted.fetch_add(count, std::memory_order_relaxed);
    // Returns true only for the first commit since releaseIfEmpty last found the queue empty.
    return !std::exchange(m_consumerAlerted, true);
}

// Pieces are joined, so that the many small reads of a flood reach the
// consumer as a few large chunks.
QByteArray TChunkQueue::take(qsizetype maxBytes)
{
    std::vector<std::shared_ptr<TMappedRegion>> done;
    std::lock_guard lock(m_mutex);
    // With pieces of 40 and 30 bytes and maxBytes 64, the first piece is emptied and 24 bytes of
    // the second are taken, leaving 6.
    const std::size_t count = std::min(m_pending, std::size_t(maxBytes));
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    char *out = bytes.data();
    for (std::size_t left = count; left > 0;) {
        Piece &piece = m_pieces.front();
        const std::size_t part = std::min(piece.size, left);
        out = std::copy_n(piece.data, part, out);
        piece.data += part;
        piece.size -= part;
        left -= part;
        if (piece.size == 0) {
            // The region may go back to the system: after the lock is let go.
            done.push_back(std::move(piece.region));
            m_pieces.pop_front();
        }
    }
    m_pending -= count;
    return bytes;
}

bool TChunkQueue::releaseIfEmpty()
{
    std::lock_guard lock(m_mutex);
    if (!m_pieces.empty())
        return false;
    m_consumerAlerted = false;
    return true;
}

bool TChunkQueue::hasRoom()
{
    std::lock_guard lock(m_mutex);
    // Waiting is recorded whenever the queue is at its limit, which lets readerMayResume answer
    // true once.
    m_readerWaiting = m_pending >= m_limit;
    return !m_readerWaiting;
}

bool TChunkQueue::readerMayResume()
{
    std::lock_guard lock(m_mutex);
    // The reader resumes only after the pending bytes fall to half the limit, for example 512 KiB
    // of a 1 MiB limit.
    if (!m_readerWaiting || m_pending > m_limit / 2)
        return false;
    m_readerWaiting = false;
    return true;
}

std::size_t TChunkQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

bool TChunkQueue::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_pieces.empty();
}

void TChunkQueue::restart(quint64 generation)
{
    // `dropped` is declared before `lock`, so it is destroyed after the lock is released, and its
    // regions are freed outside it.
    std::deque<Piece> dropped;
    std::lock_guard lock(m_mutex);
    m_generation = generation;
    dropped.swap(m_pieces);
    m_pending = 0;
    m_readerWaiting = false;
    m_consumerAlerted = false;
    m_bytesCommitted.store(0, std::memory_order_relaxed);
}
