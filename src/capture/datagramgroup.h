#pragma once

#include "datagram.h"

#include <QtEndian>

#include <bit>
#include <cstddef>
#include <deque>

// Words kept for the datagrams that their group cannot hold in its own few
// bytes, shared by all the groups of a store. They are numbered from the
// store's start, so that a group's numbers stay right when earlier words go.
class DatagramExtraWords
{
public:
    [[nodiscard]] quint64 end() const { return m_first + m_words.size(); }
    [[nodiscard]] quint64 operator[](quint64 number) const { return m_words[number - m_first]; }
    void push(quint64 word) { m_words.push_back(word); }
    // Lets the words before a number go.
    void dropBefore(quint64 number);
    [[nodiscard]] std::size_t memoryUsage() const { return m_words.size() * sizeof(quint64); }

private:
    std::deque<quint64> m_words;
    quint64 m_first = 0;
};

// Sixty-four consecutive datagrams of a store in 200 bytes beside their own
// bytes. Traffic is mostly short datagrams close together in time, so each
// gets a byte for its length and a byte for its time in milliseconds after
// the group's first time, and a bit for its direction and one for its
// validity. The bytes of a datagram lie right after those of the one before
// it, so that only the first needs its place: the others' are found by
// adding up lengths. What does not fit is spelled out in extra words: place
// and length (two words) when the length passes 255 or the bytes lie
// elsewhere, the time (one word) when there is none or it lies before the
// group's first or more than 255 ms after it.
//
// A group lives in raw memory and is set up by start(), not constructed.
class DatagramGroup
{
public:
    static constexpr unsigned Size = 64;
    static constexpr quint64 MaxPackedLength = 255;
    static constexpr quint64 MaxPackedTime = 255;

    // Empties the group; the extra words of its datagrams will start at
    // `firstWord`. A group may be started in the middle, its slots before
    // the first datagram put then left unused.
    void start(quint64 firstWord);

    // Puts a datagram at the slot after the last one put. `follows`: its
    // bytes lie right after those of the datagram at the slot before.
    void put(unsigned slot, const Datagram &datagram, bool follows, DatagramExtraWords &words);

    [[nodiscard]] Datagram at(unsigned slot, const DatagramExtraWords &words) const;

    // The number of the group's first extra word: none before it is needed.
    [[nodiscard]] quint64 firstWord() const { return m_firstWord; }

private:
    [[nodiscard]] static quint64 bitsBelow(unsigned bit) { return (quint64(1) << bit) - 1; }
    // The number of the first extra word of the datagram at a slot.
    [[nodiscard]] quint64 wordOf(unsigned slot) const;
    [[nodiscard]] bool packsTime(qint64 time) const;
    [[nodiscard]] const char *placeOf(unsigned slot, const DatagramExtraWords &words) const;
    [[nodiscard]] quint64 lengthsBefore(unsigned slot) const;
    [[nodiscard]] quint64 sumOfLengths(unsigned eighth, unsigned count) const;

    // Where the bytes of the first datagram lie.
    const char *m_base;
    // The first time put, or Datagram::NoTime before it.
    qint64 m_baseTime;
    // A bit per slot, the lowest for slot 0.
    quint64 m_tx;
    quint64 m_valid;
    quint64 m_explicitPlace;
    quint64 m_explicitTime;
    quint64 m_firstWord;
    quint8 m_length[Size];
    quint8 m_timeOffset[Size];
    // The packed lengths before each eighth of the group, so that finding a
    // place adds up at most seven lengths.
    quint16 m_lengthsBefore[Size / 8];
};
static_assert(sizeof(DatagramGroup) == 200);

// Putting and reading are inline: every datagram passes through them.

inline void DatagramGroup::put(unsigned slot, const Datagram &datagram, bool follows,
                               DatagramExtraWords &words)
{
    const quint64 bit = quint64(1) << slot;
    if (slot == 0)
        m_base = datagram.data.data();
    if (datagram.direction == Direction::Tx)
        m_tx |= bit;
    if (datagram.valid)
        m_valid |= bit;

    const auto length = quint64(datagram.data.size());
    if ((slot == 0 || follows) && length <= MaxPackedLength) {
        m_length[slot] = quint8(length);
    } else {
        m_length[slot] = 0;
        m_explicitPlace |= bit;
        words.push(quint64(quintptr(datagram.data.data())));
        words.push(length);
    }

    if (slot % 8 == 7 && slot + 1 < Size)
        m_lengthsBefore[slot / 8 + 1] =
            quint16(m_lengthsBefore[slot / 8] + sumOfLengths(slot / 8, 8));

    if (packsTime(datagram.time)) {
        if (m_baseTime == Datagram::NoTime)
            m_baseTime = datagram.time;
        m_timeOffset[slot] = quint8(datagram.time - m_baseTime);
    } else {
        m_timeOffset[slot] = 0;
        m_explicitTime |= bit;
        words.push(quint64(datagram.time));
    }
}

inline bool DatagramGroup::packsTime(qint64 time) const
{
    if (time == Datagram::NoTime)
        return false;
    if (m_baseTime == Datagram::NoTime)
        return true;
    // Unsigned, so that times far apart do not overflow.
    return time >= m_baseTime && quint64(time) - quint64(m_baseTime) <= MaxPackedTime;
}

inline Datagram DatagramGroup::at(unsigned slot, const DatagramExtraWords &words) const
{
    const quint64 bit = quint64(1) << slot;
    const char *place = nullptr;
    quint64 length = 0;
    if (m_explicitPlace & bit) {
        const quint64 word = wordOf(slot);
        place = reinterpret_cast<const char *>(quintptr(words[word]));
        length = words[word + 1];
    } else {
        place = placeOf(slot, words);
        length = m_length[slot];
    }
    qint64 time = m_baseTime + m_timeOffset[slot];
    if (m_explicitTime & bit)
        time = qint64(words[wordOf(slot) + ((m_explicitPlace & bit) ? 2 : 0)]);
    return Datagram{(m_tx & bit) ? Direction::Tx : Direction::Rx,
                    QByteArrayView(place, qsizetype(length)), (m_valid & bit) != 0, time};
}

inline quint64 DatagramGroup::wordOf(unsigned slot) const
{
    const quint64 below = bitsBelow(slot);
    return m_firstWord + 2 * quint64(std::popcount(m_explicitPlace & below)) +
           quint64(std::popcount(m_explicitTime & below));
}

// The bytes of a packed datagram follow those of the last datagram before it
// that has its place spelled out, or of the group's first.
inline const char *DatagramGroup::placeOf(unsigned slot, const DatagramExtraWords &words) const
{
    const quint64 spelledOut = m_explicitPlace & bitsBelow(slot);
    if (spelledOut == 0)
        return m_base + lengthsBefore(slot);
    const auto last = unsigned(63 - std::countl_zero(spelledOut));
    const quint64 word = wordOf(last);
    const auto *lastPlace = reinterpret_cast<const char *>(quintptr(words[word]));
    return lastPlace + words[word + 1] + (lengthsBefore(slot) - lengthsBefore(last + 1));
}

inline quint64 DatagramGroup::lengthsBefore(unsigned slot) const
{
    const unsigned eighth = slot / 8;
    return m_lengthsBefore[eighth] + sumOfLengths(eighth, slot % 8);
}

// The first `count` lengths of an eighth of the group, added pairwise into
// 16-bit sums (no carry: the sums are at most 510) and then together.
inline quint64 DatagramGroup::sumOfLengths(unsigned eighth, unsigned count) const
{
    constexpr quint64 LowBytes = 0x00FF00FF00FF00FF;
    const quint64 bytes = qFromLittleEndian<quint64>(m_length + 8 * eighth) &
                          (count < 8 ? bitsBelow(8 * count) : ~quint64(0));
    const quint64 pairs = (bytes & LowBytes) + ((bytes >> 8) & LowBytes);
    return (pairs * 0x0001000100010001) >> 48;
}
