#pragma once

#include "core/regioncarver.h"
#include "datagram.h"
#include "datagramgroup.h"

#include <deque>
#include <memory>
#include <vector>

class DatagramRange;

// Append-only storage of datagrams, shared by the capture and the log so
// that each datagram's bytes are kept once. Datagrams are packed in groups
// of 64 (see DatagramGroup): short ones close together in time cost their
// own bytes and about three more. Groups and bytes live in large blocks,
// which are freed once no DatagramRange reaches back to them.
class DatagramStore
{
public:
    using Index = quint64;

    DatagramStore();
    ~DatagramStore();
    DatagramStore(const DatagramStore &) = delete;
    DatagramStore &operator=(const DatagramStore &) = delete;

    Index append(Direction direction, QByteArrayView data, bool valid,
                 qint64 time = Datagram::NoTime);

    // The datagram at an index from first() up to end().
    [[nodiscard]] Datagram at(Index index) const;
    [[nodiscard]] Index first() const { return m_first; }
    [[nodiscard]] Index end() const { return m_end; }

    // Bytes allocated for groups, their extra words and datagram bytes.
    [[nodiscard]] std::size_t memoryUsage() const;

private:
    friend class DatagramRange;

    static constexpr std::size_t DatagramsPerChunk = 1024;
    static constexpr std::size_t GroupsPerChunk = DatagramsPerChunk / DatagramGroup::Size;

    // Memory of a block: a piece of a shared region, or for a large
    // datagram an allocation of its own.
    struct Storage
    {
        TRegionCarver::Piece piece;
        std::unique_ptr<char[]> own;
        [[nodiscard]] char *data() const { return own ? own.get() : piece.data; }
    };

    struct Block
    {
        Storage storage;
        char *bytes;
        std::size_t size;
        std::size_t used;
        Index lastUser;
    };

    [[nodiscard]] const char *storeBytes(QByteArrayView data);
    [[nodiscard]] char *allocate(std::size_t length);
    [[nodiscard]] char *allocateOwn(std::size_t length);
    void pushBlock();
    [[nodiscard]] DatagramGroup &groupForAppend();
    [[nodiscard]] const DatagramGroup &group(Index index) const;
    void pushGroupChunk();
    void popGroupChunk();
    void registerRange(DatagramRange *range);
    void unregisterRange(DatagramRange *range);
    void releaseUnreferenced();
    void releaseBlocks(std::deque<Block> &blocks, Index keepFrom);
    void releaseGroups(Index keepFrom);

    TRegionCarver m_carver;
    // The chunks of groups, and apart from them (so that finding a chunk
    // stays a cheap lookup) the regions that hold them.
    std::deque<DatagramGroup *> m_groupChunks;
    std::deque<std::shared_ptr<TMappedRegion>> m_groupRegions;
    DatagramExtraWords m_words;
    // Blocks shared by the datagrams that fit them, and blocks of a large
    // datagram each, apart so that the last users of each rise along it.
    std::deque<Block> m_blocks;
    std::deque<Block> m_ownBlocks;
    // Where the bytes of the next datagram follow those of the last one
    // (nothing when they cannot): a datagram there costs no place of its own.
    const char *m_followingPlace = nullptr;
    std::vector<DatagramRange *> m_ranges;
    Index m_first = 0;
    Index m_end = 0;
};

// Inline, so that a caller that wants only some of a datagram (a length, a
// direction) does not pay for working out the rest.
inline const DatagramGroup &DatagramStore::group(Index index) const
{
    const Index firstInChunks = m_first - m_first % DatagramsPerChunk;
    const Index offset = index - firstInChunks;
    return m_groupChunks[offset / DatagramsPerChunk]
                        [offset % DatagramsPerChunk / DatagramGroup::Size];
}

inline Datagram DatagramStore::at(Index index) const
{
    Q_ASSERT(index >= m_first && index < m_end);
    return group(index).at(unsigned(index % DatagramGroup::Size), m_words);
}

// The datagrams of a store from a starting point to its end. While it
// exists, the store keeps those datagrams; clear() lets them go.
class DatagramRange
{
public:
    explicit DatagramRange(std::shared_ptr<DatagramStore> store);
    ~DatagramRange();
    DatagramRange(const DatagramRange &) = delete;
    DatagramRange &operator=(const DatagramRange &) = delete;

    [[nodiscard]] quint64 size() const { return m_store->end() - m_begin; }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    // The i-th datagram of the range, counted from 0.
    [[nodiscard]] Datagram at(quint64 i) const { return m_store->at(m_begin + i); }
    // Starts the range afresh at the store's end.
    void clear();
    // Starts the range at an earlier index again, as far back as the store
    // still holds (which another range keeps it doing).
    void reachBack(DatagramStore::Index begin);
    // A range from the same first datagram, which keeps the datagrams in the
    // store when this one is cleared, so that it can reach back to them.
    [[nodiscard]] std::unique_ptr<DatagramRange> keeper() const;

    [[nodiscard]] DatagramStore::Index begin() const { return m_begin; }
    [[nodiscard]] const std::shared_ptr<DatagramStore> &store() const { return m_store; }

private:
    std::shared_ptr<DatagramStore> m_store;
    DatagramStore::Index m_begin;
};
