#pragma once

#include <QByteArrayView>

#include <atomic>
#include <functional>
#include <thread>

// Reads a serial device on a thread of its own: it waits for bytes and
// reads them with nothing in between (no event loop, no timers), so that a
// fast link's small system buffer is emptied in time. The device's settings
// are left as they are. Bytes go to `take` and the end of the device
// (unplugged, the other end of a pseudo-terminal closed, a read error) to
// `ended`, both on the reading thread. While `mayRead` says no, the reader
// holds the link back: its bytes wait in the system (and the line's flow
// control, if any, holds the device). Ending the reader reports no end.
class TSerialReader
{
public:
    using Take = std::function<void(QByteArrayView bytes)>;
    using Ended = std::function<void()>;
    using MayRead = std::function<bool()>;

    // How long the reader waits for bytes before it looks whether it is to end.
    static constexpr int WaitMs = 100;
    static constexpr std::size_t ReadBytes = 64 * 1024;
    // How often a held-back reader asks again.
    static constexpr int HoldBackCheckMs = 5;

    // Takes over the descriptor, which must not block on reading, and
    // starts reading.
    TSerialReader(int descriptor, Take take, Ended ended, MayRead mayRead);
    // Stops reading (within a wait) and closes the descriptor.
    ~TSerialReader();
    TSerialReader(const TSerialReader &) = delete;
    TSerialReader &operator=(const TSerialReader &) = delete;

private:
    void readLoop();
    // False when the reader is to end while it waits.
    [[nodiscard]] bool waitUntilItMayRead() const;

    const int m_descriptor;
    Take m_take;
    Ended m_ended;
    MayRead m_mayRead;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};
