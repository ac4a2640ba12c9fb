#include "datagramgroup.h"

#include <cstring>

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
    // Slots that a group started in the middle leaves unused count as
    // empty where lengths are added up.
    std::memset(m_length, 0, sizeof m_length);
    std::memset(m_lengthsBefore, 0, sizeof m_lengthsBefore);
}
