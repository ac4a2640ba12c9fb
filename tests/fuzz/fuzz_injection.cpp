// Fuzz target for reading injected messages off a client's stream. The
// input's first byte chooses how the stream arrives (in pieces of 1 to 256
// bytes); the rest is the stream. The head of what has arrived is inspected
// after each piece, the way the injection server does, with a small largest
// message so that the limit is reached too.
//
// Checked: the messages taken are the same however the stream arrives; each
// is exactly the bytes its header announces, right after it; nothing is
// taken past a header that announces too much; a message splits into its
// direction and bytes, and the splitter makes them one datagram.

#include "capture/tarvelparser.h"
#include "fuzzcheck.h"
#include "link/injectionmessage.h"

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr quint32 MaximumSize = 1000;

struct Reading
{
    std::vector<QByteArray> messages;
    bool tooLarge = false;
    qsizetype consumed = 0;
};

// Takes every whole message off what has arrived, as far as it goes.
void takeMessages(QByteArrayView arrived, Reading &reading)
{
    while (!reading.tooLarge) {
        const QByteArrayView waiting = arrived.sliced(reading.consumed);
        const InjectionHead head = InspectInjectionHead(
            waiting.first(std::min<qsizetype>(waiting.size(), InjectionHeaderSize)), waiting.size(),
            MaximumSize);
        if (head.state == InjectionHead::State::Partial) {
            if (waiting.size() >= InjectionHeaderSize)
                FUZZ_CHECK(waiting.size() - InjectionHeaderSize < qint64(head.size));
            return;
        }
        FUZZ_CHECK(head.size == qFromLittleEndian<quint32>(waiting.data()));
        if (head.state == InjectionHead::State::TooLarge) {
            FUZZ_CHECK(head.size > MaximumSize);
            reading.tooLarge = true;
            return;
        }
        FUZZ_CHECK(head.size <= MaximumSize);
        reading.messages.push_back(waiting.sliced(InjectionHeaderSize, head.size).toByteArray());
        reading.consumed += InjectionHeaderSize + head.size;
    }
}

Reading readInPieces(QByteArrayView stream, qsizetype piece)
{
    Reading reading;
    for (qsizetype arrived = 0; arrived < stream.size();) {
        arrived = std::min(stream.size(), arrived + piece);
        takeMessages(stream.first(arrived), reading);
    }
    return reading;
}

void checkDatagram(const QByteArray &message)
{
    const InjectedDatagram datagram = SplitInjectedMessage(message);
    if (message.isEmpty()) {
        FUZZ_CHECK(datagram.bytes.isEmpty());
        return;
    }
    FUZZ_CHECK(datagram.direction == (message[0] == 1 ? Direction::Rx : Direction::Tx));
    FUZZ_CHECK(datagram.bytes == QByteArrayView(message).sliced(1));
    static TTarvelParser parser;
    static DatagramBatchBuilder cut;
    parser.Clear();
    cut.clear();
    parser.ProcessData(datagram.bytes, datagram.direction, true, cut);
    FUZZ_CHECK(cut.size() == (datagram.bytes.isEmpty() ? 0 : 1));
    if (!datagram.bytes.isEmpty())
        FUZZ_CHECK(cut.at(0).data == datagram.bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView stream(data + 1, static_cast<qsizetype>(size - 1));
    const Reading whole = readInPieces(stream, stream.size() + 1);
    const Reading pieces = readInPieces(stream, qsizetype(data[0]) + 1);
    FUZZ_CHECK(pieces.messages == whole.messages);
    FUZZ_CHECK(pieces.tooLarge == whole.tooLarge);
    FUZZ_CHECK(pieces.consumed == whole.consumed);
    FUZZ_CHECK(whole.consumed <= stream.size());
    for (const QByteArray &message : whole.messages)
        checkDatagram(message);
    return 0;
}
