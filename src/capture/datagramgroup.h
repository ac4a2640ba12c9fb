#pragma once

#include "datagram.h"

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

// Sixty-four consecutive datagrams of a store in 184 bytes besides their own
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

    // Puts a datagram at the next slot. `follows`: its bytes lie right after
    // those of the datagram put at the slot before, in this group.
    void put(unsigned slot, const Datagram &datagram, bool follows, DatagramExtraWords &words);

    [[nodiscard]] Datagram at(unsigned slot, const DatagramExtraWords &words) const;

    // The number of the group's first extra word: none before it is needed.
    [[nodiscard]] quint64 firstWord() const { return m_firstWord; }

private:
    // The number of the first extra word of the datagram at a slot.
    [[nodiscard]] quint64 wordOf(unsigned slot) const;
    [[nodiscard]] bool packsTime(qint64 time) const;
    [[nodiscard]] const char *placeOf(unsigned slot, const DatagramExtraWords &words) const;
    [[nodiscard]] quint64 lengthsBefore(unsigned slot) const;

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
};
static_assert(sizeof(DatagramGroup) == 184);
