#include "datagramgroup.h"

#include <QtEndian>

#include <bit>

namespace {
quint64 bitsBelow(unsigned slot)
{
    return (quint64(1) << slot) - 1;
}

// The eight bytes of a word added pairwise into four 16-bit sums.
quint64 pairSums(quint64 bytes)
{
    constexpr quint64 LowBytes = 0x00FF00FF00FF00FF;
    return (bytes & LowBytes) + ((bytes >> 8) & LowBytes);
}
} // namespace

void DatagramExtraWords::dropBefore(quint64 number)
{
    if (number <= m_first)
        return;
    m_words.erase(m_words.begin(), m_words.begin() + qsizetype(number - m_first));
    m_first = number;
}

void DatagramGroup::start(quint64 firstWord)
{
    m_base = nullptr;
    m_baseTime = Datagram::NoTime;
    m_tx = 0;
    m_valid = 0;
    m_explicitPlace = 0;
    m_explicitTime = 0;
    m_firstWord = firstWord;
}

void DatagramGroup::put(unsigned slot, const Datagram &datagram, bool follows,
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

bool DatagramGroup::packsTime(qint64 time) const
{
    if (time == Datagram::NoTime)
        return false;
    if (m_baseTime == Datagram::NoTime)
        return true;
    // Unsigned, so that times far apart do not overflow.
    return time >= m_baseTime && quint64(time) - quint64(m_baseTime) <= MaxPackedTime;
}

Datagram DatagramGroup::at(unsigned slot, const DatagramExtraWords &words) const
{
    const quint64 bit = quint64(1) << slot;
    quint64 word = wordOf(slot);
    const char *place = nullptr;
    quint64 length = 0;
    if (m_explicitPlace & bit) {
        place = reinterpret_cast<const char *>(quintptr(words[word]));
        length = words[word + 1];
        word += 2;
    } else {
        place = placeOf(slot, words);
        length = m_length[slot];
    }
    const qint64 time =
        (m_explicitTime & bit) ? qint64(words[word]) : m_baseTime + m_timeOffset[slot];
    return Datagram{(m_tx & bit) ? Direction::Tx : Direction::Rx,
                    QByteArrayView(place, qsizetype(length)), (m_valid & bit) != 0, time};
}

quint64 DatagramGroup::wordOf(unsigned slot) const
{
    const quint64 below = bitsBelow(slot);
    return m_firstWord + 2 * quint64(std::popcount(m_explicitPlace & below)) +
           quint64(std::popcount(m_explicitTime & below));
}

// The bytes of a packed datagram follow those of the last datagram before it
// that has its place spelled out, or of the group's first.
const char *DatagramGroup::placeOf(unsigned slot, const DatagramExtraWords &words) const
{
    const quint64 spelledOut = m_explicitPlace & bitsBelow(slot);
    if (spelledOut == 0)
        return m_base + lengthsBefore(slot);
    const auto last = unsigned(63 - std::countl_zero(spelledOut));
    const quint64 word = wordOf(last);
    const auto *lastPlace = reinterpret_cast<const char *>(quintptr(words[word]));
    return lastPlace + words[word + 1] + (lengthsBefore(slot) - lengthsBefore(last + 1));
}

// Eight length bytes at a time; a 16-bit sum holds at most sixteen of them
// (4080), and their total at most 16,320, so nothing carries over.
quint64 DatagramGroup::lengthsBefore(unsigned slot) const
{
    quint64 sums = 0;
    unsigned at = 0;
    for (; at + 8 <= slot; at += 8)
        sums += pairSums(qFromLittleEndian<quint64>(m_length + at));
    if (at < slot) {
        const quint64 bytes = qFromLittleEndian<quint64>(m_length + at);
        sums += pairSums(bytes & bitsBelow(8 * (slot - at)));
    }
    return (sums * 0x0001000100010001) >> 48;
}
