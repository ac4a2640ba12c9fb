#include "datagramstore.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t EntriesPerChunk = 1024;
constexpr std::size_t BlockSize = 256 << 10;
// Datagrams larger than this get a block of their own, so that the unused
// tail of a shared block stays small beside its size.
constexpr std::size_t LargeDatagram = BlockSize / 16;

constexpr quint32 TxFlag = 1 << 8;
constexpr quint32 ValidFlag = 2 << 8;
constexpr quint32 TimedFlag = 4 << 8;
constexpr int LengthHighBits = 8;
constexpr int TimeShift = 11;
constexpr qint64 MaxTimeOffset = (qint64(1) << (32 - TimeShift)) - 1;
} // namespace

DatagramStore::DatagramStore() = default;
DatagramStore::~DatagramStore() = default;

char *DatagramStore::allocate(std::size_t length)
{
    if (length == 0)
        return nullptr;
    const bool fitsLastBlock =
        !m_blocks.empty() && m_blocks.back().size - m_blocks.back().used >= length;
    if (!fitsLastBlock) {
        Storage storage;
        std::size_t size = BlockSize;
        if (length > LargeDatagram) {
            size = length;
            storage.own = std::make_unique_for_overwrite<char[]>(size);
        } else {
            storage.piece = m_carver.carve(size);
        }
        char *bytes = storage.data();
        m_blocks.push_back(Block{std::move(storage), bytes, size, 0, m_end});
    }
    Block &block = m_blocks.back();
    char *out = block.bytes + block.used;
    block.used += length;
    block.lastUser = m_end;
    return out;
}

void DatagramStore::pushEntryChunk()
{
    TRegionCarver::Piece piece = m_carver.carve(EntriesPerChunk * sizeof(Entry));
    m_entryChunks.push_back(reinterpret_cast<Entry *>(piece.data));
    m_entryRegions.push_back(std::move(piece.region));
}

void DatagramStore::popEntryChunk()
{
    m_entryChunks.pop_front();
    m_entryRegions.pop_front();
}

DatagramStore::Index DatagramStore::append(Direction direction, QByteArrayView data, bool valid,
                                           qint64 time)
{
    const std::size_t slot = m_end % EntriesPerChunk;
    if (slot == 0 || m_entryChunks.empty())
        pushEntryChunk();
    const auto length = static_cast<std::size_t>(data.size());
    char *bytes = allocate(length);
    if (length)
        std::memcpy(bytes, data.data(), length);
    Q_ASSERT(quint64(length) >> (32 + LengthHighBits) == 0);
    Entry &entry = m_entryChunks.back()[slot];
    entry.data = bytes;
    entry.lengthLow = static_cast<quint32>(length);
    entry.packed = quint32(quint64(length) >> 32) | (direction == Direction::Tx ? TxFlag : 0) |
                   (valid ? ValidFlag : 0);
    if (time != Datagram::NoTime)
        entry.packed |= TimedFlag | timeOffset(time) << TimeShift;
    return m_end++;
}

// Starts a segment at the datagram about to be appended when the time lies
// outside the last segment's reach.
quint32 DatagramStore::timeOffset(qint64 time)
{
    if (m_timeSegments.empty() || time < m_timeSegments.back().start ||
        time - m_timeSegments.back().start > MaxTimeOffset)
        m_timeSegments.push_back({m_end, time});
    return quint32(time - m_timeSegments.back().start);
}

qint64 DatagramStore::segmentStart(Index index) const
{
    // Reading near the end, as the log does, finds the last segment at once.
    if (m_timeSegments.back().first <= index)
        return m_timeSegments.back().start;
    const auto after =
        std::upper_bound(m_timeSegments.begin(), m_timeSegments.end(), index,
                         [](Index i, const TimeSegment &segment) { return i < segment.first; });
    return std::prev(after)->start;
}

Datagram DatagramStore::at(Index index) const
{
    Q_ASSERT(index >= m_first && index < m_end);
    const Index firstInChunks = m_first - m_first % EntriesPerChunk;
    const Index offset = index - firstInChunks;
    const Entry &entry = m_entryChunks[offset / EntriesPerChunk][offset % EntriesPerChunk];
    const quint64 lengthHigh = entry.packed & ((1u << LengthHighBits) - 1);
    const auto length = qsizetype((lengthHigh << 32) | entry.lengthLow);
    const qint64 time = (entry.packed & TimedFlag)
                            ? segmentStart(index) + qint64(entry.packed >> TimeShift)
                            : Datagram::NoTime;
    return Datagram{(entry.packed & TxFlag) ? Direction::Tx : Direction::Rx,
                    QByteArrayView(entry.data, length), (entry.packed & ValidFlag) != 0, time};
}

std::size_t DatagramStore::memoryUsage() const
{
    std::size_t total = m_entryChunks.size() * EntriesPerChunk * sizeof(Entry) +
                        m_timeSegments.size() * sizeof(TimeSegment);
    for (const Block &block : m_blocks)
        total += block.size;
    return total;
}

void DatagramStore::registerRange(DatagramRange *range)
{
    m_ranges.push_back(range);
}

void DatagramStore::unregisterRange(DatagramRange *range)
{
    std::erase(m_ranges, range);
    releaseUnreferenced();
}

void DatagramStore::releaseUnreferenced()
{
    Index keepFrom = m_end;
    for (const DatagramRange *range : m_ranges)
        keepFrom = std::min(keepFrom, range->begin());
    if (keepFrom <= m_first)
        return;

    // Blocks are filled in order, so their last users rise along the deque.
    while (!m_blocks.empty() && m_blocks.front().lastUser < keepFrom)
        m_blocks.pop_front();
    // Whole chunks of entries before keepFrom go; a partly used chunk stays
    // unless nothing is kept at all, so that an emptied store holds no
    // memory and its next datagrams reuse the pages just let go of.
    if (keepFrom == m_end) {
        m_entryChunks.clear();
        m_entryRegions.clear();
    } else {
        const Index firstInChunks = m_first - m_first % EntriesPerChunk;
        const Index keepChunkStart = keepFrom - keepFrom % EntriesPerChunk;
        for (Index chunk = firstInChunks; chunk < keepChunkStart; chunk += EntriesPerChunk)
            popEntryChunk();
    }
    while (m_timeSegments.size() > 1 && m_timeSegments[1].first <= keepFrom)
        m_timeSegments.pop_front();
    m_first = keepFrom;
}

DatagramRange::DatagramRange(std::shared_ptr<DatagramStore> store)
    : m_store(std::move(store)), m_begin(m_store->end())
{
    m_store->registerRange(this);
}

DatagramRange::~DatagramRange()
{
    m_store->unregisterRange(this);
}

void DatagramRange::clear()
{
    m_begin = m_store->end();
    m_store->releaseUnreferenced();
}
