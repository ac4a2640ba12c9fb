/*
 * Decodes the length header at the head of a client's stream, and splits a whole message into its
 * direction byte and payload.
 */
#include "injectionmessage.h"

#include <QtEndian>

InjectionHead InspectInjectionHead(QByteArrayView head, qint64 waiting, quint32 maximumSize)
{
    if (head.size() < InjectionHeaderSize || waiting < InjectionHeaderSize)
        return {};
    const quint32 size = qFromLittleEndian<quint32>(head.data());
    if (size > maximumSize)
        return {InjectionHead::State::TooLarge, size};
    // Example: 10 bytes waiting with size 8 gives 10-4=6 < 8, so the message stays Partial until
    // two more bytes arrive.
    if (waiting - InjectionHeaderSize < qint64(size))
        return {InjectionHead::State::Partial, size};
    return {InjectionHead::State::Whole, size};
}

InjectedDatagram SplitInjectedMessage(QByteArrayView message)
{
    if (message.isEmpty())
        return {};
    return {message.front() == 1 ? Direction::Rx : Direction::Tx, message.sliced(1)};
}
