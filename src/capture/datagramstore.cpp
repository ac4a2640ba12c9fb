/*
 * Copies each appended datagram's bytes into 256 KiB blocks carved from shared regions, or into an
 * allocation of its own above 16 KiB, and records the datagram in a group within a chunk of 1024
 * datagrams. Each block notes the last datagram that uses it. Every DatagramRange registers itself
 * while it lives. When one is cleared or destroyed, the store takes the earliest begin among the
 * ranges and frees from the front every block and chunk lying wholly before it.
 */
#include "datagramstore.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t BlockSize = 256 << 10;
// Datagrams larger than this get a block of their own, so that the unused
// tail of a shared block stays small beside its size.
constexpr std::size_t LargeDatagram = BlockSize / 16;
} // namespace

DatagramStore::DatagramStore() = default;
DatagramStore::~DatagramStore() = default;

inline const char *DatagramStore::storeBytes(QByteArrayView data)
{
    // An empty datagram takes the place just after the last one's bytes, so it counts as following
    // them and costs no bytes; with no such place it gets a null pointer.
    if (data.isEmpty())
        return m_followingPlace;
    const auto length = std::size_t(data.size());
    char *bytes = allocate(length);
    std::memcpy(bytes, data.data(), length);
    return bytes;
}

inline char *DatagramStore::allocate(std::size_t length)
{
    if (length > LargeDatagram)
        return allocateOwn(length);
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < length)
        pushBlock();
    Block &block = m_blocks.back();
    char *out = block.bytes + block.used;
    block.used += length;
    // append() raises m_end only after this, so lastUser is the index of the datagram being
    // stored.
    block.lastUser = m_end;
    return out;
}

char *DatagramStore::allocateOwn(std::size_t length)
{
    Storage storage;
    storage.own = std::make_unique_for_overwrite<char[]>(length);
    char *bytes = storage.data();
    m_ownBlocks.push_back(Block{std::move(storage), bytes, length, length, m_end});
    return bytes;
}

void DatagramStore::pushBlock()
{
    Storage storage;
    storage.piece = m_carver.carve(BlockSize);
    char *bytes = storage.data();
    m_blocks.push_back(Block{std::move(storage), bytes, BlockSize, 0, m_end});
}

void DatagramStore::pushGroupChunk()
{
    TRegionCarver::Piece piece = m_carver.carve(GroupsPerChunk * sizeof(DatagramGroup));
    m_groupChunks.push_back(reinterpret_cast<DatagramGroup *>(piece.data));
    m_groupRegions.push_back(std::move(piece.region));
}

void DatagramStore::popGroupChunk()
{
    m_groupChunks.pop_front();
    m_groupRegions.pop_front();
}

// A store emptied in the middle of a group starts that group afresh, its
// first datagram with a place of its own.
inline DatagramGroup &DatagramStore::groupForAppend()
{
    const bool afresh = m_groupChunks.empty();
    if (afresh || m_end % DatagramsPerChunk == 0)
        pushGroupChunk();
    // With m_end = 1090 the group is 1090 % 1024 / 64 = 1 of its chunk, and the slot is 1090 % 64
    // = 2 within it.
    DatagramGroup &group = m_groupChunks.back()[m_end % DatagramsPerChunk / DatagramGroup::Size];
    if (afresh || m_end % DatagramGroup::Size == 0)
        group.start(m_words.end());
    return group;
}

DatagramStore::Index DatagramStore::append(Direction direction, QByteArrayView data, bool valid,
                                           qint64 time)
{
    DatagramGroup &group = groupForAppend();
    const char *place = storeBytes(data);
    // A datagram whose bytes land right where the last one's ended is marked as following, so its
    // group need not keep a place for it.
    const bool follows = place != nullptr && place == m_followingPlace;
    group.put(unsigned(m_end % DatagramGroup::Size),
              Datagram{direction, QByteArrayView(place, data.size()), valid, time}, follows,
              m_words);
    m_followingPlace = place ? place + data.size() : nullptr;
    return m_end++;
}

std::size_t DatagramStore::memoryUsage() const
{
    // Counts whole chunks and blocks as allocated, not just the bytes used in them.
    std::size_t total =
        m_groupChunks.size() * GroupsPerChunk * sizeof(DatagramGroup) + m_words.memoryUsage();
    for (const Block &block : m_blocks)
        total += block.size;
    for (const Block &block : m_ownBlocks)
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
    // With no ranges left, keepFrom stays m_end, so everything is let go.
    Index keepFrom = m_end;
    for (const DatagramRange *range : m_ranges)
        keepFrom = std::min(keepFrom, range->begin());
    if (keepFrom <= m_first)
        return;
    releaseBlocks(m_blocks, keepFrom);
    releaseBlocks(m_ownBlocks, keepFrom);
    releaseGroups(keepFrom);
    m_first = keepFrom;
}

// Blocks are filled in order, so their last users rise along the deque.
void DatagramStore::releaseBlocks(std::deque<Block> &blocks, Index keepFrom)
{
    while (!blocks.empty() && blocks.front().lastUser < keepFrom)
        blocks.pop_front();
}

// Whole chunks of groups before keepFrom go; a partly used chunk stays
// unless nothing is kept at all, so that an emptied store holds no memory
// and its next datagrams reuse the pages just let go of.
void DatagramStore::releaseGroups(Index keepFrom)
{
    if (keepFrom == m_end) {
        m_groupChunks.clear();
        m_groupRegions.clear();
        m_words.dropBefore(m_words.end());
        m_followingPlace = nullptr;
        return;
    }
    // Words are dropped and chunks popped before m_first changes, because group() finds a chunk
    // through m_first.
    m_words.dropBefore(group(keepFrom).firstWord());
    const Index firstInChunks = m_first - m_first % DatagramsPerChunk;
    const Index keepChunkStart = keepFrom - keepFrom % DatagramsPerChunk;
    // With m_first 1500 and keepFrom 3100, the chunk starts are 1024 and 3072, so the chunks at
    // 1024 and 2048 are popped.
    for (Index chunk = firstInChunks; chunk < keepChunkStart; chunk += DatagramsPerChunk)
        popGroupChunk();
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

void DatagramRange::reachBack(DatagramStore::Index begin)
{
    // The start only moves back, and never before the store's first kept datagram: with first 100,
    // reachBack(40) on a range at 300 gives 100.
    m_begin = std::min(m_begin, std::max(begin, m_store->first()));
}

std::unique_ptr<DatagramRange> DatagramRange::keeper() const
{
    auto kept = std::make_unique<DatagramRange>(m_store);
    // The new range registers at the store's end before taking this begin; registering frees
    // nothing, so the datagrams in between stay.
    kept->m_begin = m_begin;
    return kept;
}

void DatagramRange::clear()
{
    // Moving begin to the end before releasing means this range no longer holds anything back.
    m_begin = m_store->end();
    m_store->releaseUnreferenced();
}
