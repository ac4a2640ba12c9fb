// Fuzz target for the datagram splitter. The input describes hand-overs:
//
//   byte 0          count of control bytes that follow (low 4 bits, 0..15)
//   control bytes   one per hand-over, used in turn and again from the first
//                   until the payload is used up:
//                     bit 0     direction (0 Rx, 1 Tx)
//                     bit 1     force
//                     bits 2-7  length: 0..61 bytes, 62 clears the splitter
//                               and its capture instead, 63 takes all the
//                               rest
//   payload         the bytes handed over, in order
//
// Without control bytes the whole payload is one Rx hand-over. A round of
// controls that hands nothing over also passes the rest as one Rx hand-over,
// and so does running out of steps: an input takes at most as many steps
// (hand-overs and clears) as its payload has bytes plus one round, so that
// rounds of mostly empty hand-overs cannot make it cost many times its size.
//
// Checked throughout: no byte is lost, duplicated or reordered (per direction
// the datagrams cut and then the pending buffer are exactly the bytes handed
// over), datagrams are non-empty and of the direction handed over, a
// hand-over that takes nothing in cuts nothing, and the capture keeps
// exactly the datagrams of the hand-overs' batches, in order.

#include "capture/capturingsplitter.h"
#include "core/frame97.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A datagram cut: its bytes are the run of the bytes handed over in its
// direction that starts at `offset`.
struct Copy
{
    Direction direction;
    qsizetype offset;
    qsizetype size;
    bool valid;
};

struct Model
{
    // Per direction: all bytes handed over since the last clear, and how many
    // of them have left in datagrams.
    std::array<QByteArray, 2> handed;
    std::array<qsizetype, 2> cut{};
    std::vector<Copy> datagrams;
};

constexpr int ClearCode = 62;
constexpr int RestCode = 63;

// Every byte handed over and not cut is pending, in order. Comparing the
// whole buffer after every hand-over would make long inputs quadratic; it
// is compared in full before each clear and at the end, and its size after
// every hand-over (the datagrams are compared as they are cut).
void checkPendingSize(const CapturingSplitter &splitter, const Model &model)
{
    for (const Direction direction : {Direction::Rx, Direction::Tx}) {
        const auto d = std::size_t(direction);
        FUZZ_CHECK(splitter.pending(direction).size() == model.handed[d].size() - model.cut[d]);
    }
}

void checkPending(const CapturingSplitter &splitter, const Model &model)
{
    for (const Direction direction : {Direction::Rx, Direction::Tx}) {
        const auto d = std::size_t(direction);
        const QByteArray &handed = model.handed[d];
        FUZZ_CHECK(model.cut[d] <= handed.size());
        FUZZ_CHECK(splitter.pending(direction) == QByteArrayView(handed).sliced(model.cut[d]));
    }
}

// A datagram of the hand-over in `direction`, checked as it comes.
void takeCut(Model &model, Direction direction, const Datagram &datagram)
{
    FUZZ_CHECK(datagram.direction == direction);
    FUZZ_CHECK(!datagram.data.isEmpty());
    // Frames and lines end in CR, so only such datagrams can be valid; and a
    // correct frame is always valid, however it was cut.
    if (datagram.valid)
        FUZZ_CHECK(datagram.data.back() == Frame97::CarriageReturn);
    if (ValidateFrame97(datagram.data) == Frame97Ok)
        FUZZ_CHECK(datagram.valid);
    // The datagram is the next run of bytes handed over in its direction.
    const auto d = std::size_t(datagram.direction);
    const QByteArray &handed = model.handed[d];
    FUZZ_CHECK(model.cut[d] + datagram.data.size() <= handed.size());
    FUZZ_CHECK(datagram.data == QByteArrayView(handed).sliced(model.cut[d], datagram.data.size()));
    model.datagrams.push_back(
        Copy{datagram.direction, model.cut[d], datagram.data.size(), datagram.valid});
    model.cut[d] += datagram.data.size();
}

void handOver(CapturingSplitter &splitter, Model &model, QByteArrayView data, Direction direction,
              bool force)
{
    const bool ignored = data.isEmpty() && (!force || direction == Direction::Tx);
    const qsizetype pendingBefore = splitter.pending(direction).size();
    model.handed[std::size_t(direction)].append(data);

    const DatagramBatch batch = splitter.ProcessData(data, direction, force);

    FUZZ_CHECK(batch.isLive());
    for (const Datagram &datagram : batch)
        takeCut(model, direction, datagram);
    if (ignored)
        FUZZ_CHECK(batch.isEmpty());
    // A forced hand-over makes all it has one datagram and leaves nothing.
    if (force && !ignored) {
        FUZZ_CHECK(splitter.pending(direction).isEmpty());
        const bool any = pendingBefore + data.size() > 0;
        FUZZ_CHECK(batch.size() == (any ? 1 : 0));
    }
    checkPendingSize(splitter, model);
}

void checkCapture(const CapturingSplitter &splitter, const Model &model)
{
    const DatagramRange &capture = splitter.datagrams();
    FUZZ_CHECK(capture.size() == model.datagrams.size());
    for (std::size_t i = 0; i < model.datagrams.size(); ++i) {
        const Datagram datagram = capture.at(i);
        const Copy &copy = model.datagrams[i];
        FUZZ_CHECK(datagram.direction == copy.direction);
        FUZZ_CHECK(datagram.valid == copy.valid);
        FUZZ_CHECK(datagram.data == QByteArrayView(model.handed[std::size_t(copy.direction)])
                                        .sliced(copy.offset, copy.size));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    if (input.isEmpty())
        return 0;
    const qsizetype controlCount = std::min<qsizetype>(input[0] & 0x0F, input.size() - 1);
    const QByteArrayView controls = input.sliced(1, controlCount);
    QByteArrayView payload = input.sliced(1 + controlCount);

    // One splitter for the run, emptied for each input: a fresh one would
    // cost more than most inputs take to split.
    static CapturingSplitter splitter;
    splitter.Clear();
    Model model;

    const auto takePayload = [&](qsizetype count) {
        const QByteArrayView taken = payload.first(std::min(count, payload.size()));
        payload = payload.sliced(taken.size());
        return taken;
    };

    if (controls.isEmpty())
        handOver(splitter, model, takePayload(payload.size()), Direction::Rx, false);

    qsizetype roundStart = payload.size();
    const qsizetype steps = payload.size() + controls.size();
    for (qsizetype i = 0; !controls.isEmpty() && !payload.isEmpty(); ++i) {
        if (i == steps) {
            handOver(splitter, model, takePayload(payload.size()), Direction::Rx, false);
            break;
        }
        if (i % controls.size() == 0 && i > 0) {
            // A round that handed nothing over would repeat for ever.
            if (payload.size() == roundStart)
                handOver(splitter, model, takePayload(payload.size()), Direction::Rx, false);
            roundStart = payload.size();
            if (payload.isEmpty())
                break;
        }
        const auto control = static_cast<quint8>(controls[i % controls.size()]);
        const Direction direction = (control & 1) ? Direction::Tx : Direction::Rx;
        const bool force = (control & 2) != 0;
        const int code = control >> 2;
        if (code == ClearCode) {
            checkCapture(splitter, model);
            checkPending(splitter, model);
            splitter.Clear();
            model = Model{};
            FUZZ_CHECK(splitter.datagrams().isEmpty());
            checkPending(splitter, model);
            continue;
        }
        handOver(splitter, model, takePayload(code == RestCode ? payload.size() : code), direction,
                 force);
    }
    checkCapture(splitter, model);
    checkPending(splitter, model);
    return 0;
}
