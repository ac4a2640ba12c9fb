// Appending to the datagram store and reading it back: the walk through
// every datagram that finding, counting and filtering do, and the scattered
// reads of painting.
// The traffic is a million short datagrams (5 to 24 bytes) a few
// milliseconds apart, now and then one too long to pack or without a time.

#include "capture/datagramstore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr quint64 Datagrams = 1'000'000;

// Inputs for every datagram, made once: bytes is a pool of 512 'x' characters, and datagram i
// takes its first lengths[i] of them, so only lengths and times vary.
struct Traffic
{
    QByteArray bytes;
    std::vector<qsizetype> lengths;
    std::vector<qint64> times;
};

const Traffic &traffic()
{
    // A function-local static, so the million draws happen on the first call only and append and
    // Filled reuse them.
    static const Traffic made = [] {
        Traffic t;
        std::mt19937 random(5);
        qint64 time = 1'797'110'043'517;
        for (quint64 i = 0; i < Datagrams; ++i) {
            // The first draw picks one datagram in 500 at 300 bytes; otherwise a second draw gives
            // 5 to 24 bytes.
            const qsizetype length = random() % 500 == 0 ? 300 : 5 + qsizetype(random() % 20);
            t.lengths.push_back(length);
            // Times rise by 0 to 2 per datagram; about one in 1000 gets NoTime instead.
            time += qint64(random() % 3);
            t.times.push_back(random() % 1000 == 0 ? Datagram::NoTime : time);
        }
        // 512 covers the 300-byte maximum, so first(length) stays inside the pool.
        t.bytes.resize(512, 'x');
        return t;
    }();
    return made;
}

struct Filled
{
    std::shared_ptr<DatagramStore> store = std::make_shared<DatagramStore>();
    // Declared after store, so store is already made when range is built from it.
    DatagramRange range{store};

    Filled()
    {
        const Traffic &t = traffic();
        // Directions alternate by parity; the flag is false when i is a multiple of 3.
        for (quint64 i = 0; i < Datagrams; ++i)
            store->append(Direction(i % 2), QByteArrayView(t.bytes).first(t.lengths[i]), i % 3 != 0,
                          t.times[i]);
    }
};

const Filled &filled()
{
    // Shared by readInOrder and readScattered, and built before their timed loops, so filling it
    // is never measured.
    static const Filled store;
    return store;
}

void append(benchmark::State &state)
{
    const Traffic &t = traffic();
    for (auto _ : state) {
        auto store = std::make_shared<DatagramStore>();
        DatagramRange range(store);
        for (quint64 i = 0; i < Datagrams; ++i)
            store->append(Direction(i % 2), QByteArrayView(t.bytes).first(t.lengths[i]), i % 3 != 0,
                          t.times[i]);
        // Overwritten each iteration; the reported value is the last store's memory divided by the
        // million datagrams.
        state.counters["B_per_datagram"] = double(store->memoryUsage()) / double(Datagrams);
    }
    state.SetItemsProcessed(qint64(state.iterations() * Datagrams));
}

void readInOrder(benchmark::State &state)
{
    const DatagramRange &range = filled().range;
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (quint64 i = 0; i < range.size(); ++i) {
            const Datagram datagram = range.at(i);
            // Adding the first byte forces the data itself to be read; every length is at least 5,
            // so front() always has a byte.
            bytes += datagram.data.size() + qsizetype(datagram.data.front());
            benchmark::DoNotOptimize(datagram.time);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(qint64(state.iterations() * Datagrams));
}

void readScattered(benchmark::State &state)
{
    const DatagramRange &range = filled().range;
    std::mt19937_64 random(3);
    // 4096 rows from a fixed seed, drawn before timing, so every iteration reads the same
    // scattered rows.
    std::vector<quint64> rows(4096);
    for (quint64 &row : rows)
        row = random() % range.size();
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (quint64 row : rows) {
            const Datagram datagram = range.at(row);
            bytes += datagram.data.size() + qsizetype(datagram.data.front());
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(qint64(state.iterations() * rows.size()));
}

} // namespace

BENCHMARK(append)->Unit(benchmark::kMillisecond);
BENCHMARK(readInOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(readScattered)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
