/*
 * Tests a datagram against each criterion that is set, cheapest first: direction and validity,
 * then the format-97 header fields, then the byte search.
 */
#include "datagramfilter.h"

#include "containsbytes.h"
#include "core/frame97.h"

#include <algorithm>

namespace {

bool hasFrameHeader(QByteArrayView data)
{
    // Too short, or without the prefix and format bytes, means no frame header, so a datagram
    // fails every field criterion that is set.
    return data.size() >= Frame97::DataOffset && data[Frame97::PrefixOffset] == Frame97::Prefix &&
           quint8(data[Frame97::FormatOffset]) == Frame97::Format;
}

bool fieldMatches(const std::optional<quint8> &wanted, QByteArrayView data, int offset)
{
    // An unset field lets any byte pass.
    return !wanted || quint8(data[offset]) == *wanted;
}

} // namespace

bool DatagramFilter::isEmpty() const
{
    return !direction && !valid && !address && !signal && !instruction && contains.isEmpty() &&
           !wantsPairing();
}

bool DatagramFilter::matches(const Datagram &datagram) const
{
    if (direction && datagram.direction != *direction)
        return false;
    if (valid && datagram.valid != *valid)
        return false;
    if (address || signal || instruction) {
        if (!hasFrameHeader(datagram.data) ||
            !fieldMatches(address, datagram.data, Frame97::AddressOffset) ||
            !fieldMatches(signal, datagram.data, Frame97::SignalOffset) ||
            !fieldMatches(instruction, datagram.data, Frame97::InstructionOffset))
            return false;
    }
    // An empty `contains` pattern matches every datagram.
    return ContainsBytes(datagram.data, contains);
}
