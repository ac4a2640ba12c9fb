#include "serialreader.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

TSerialReader::TSerialReader(int descriptor, Take take, Ended ended, MayRead mayRead)
    : m_descriptor(descriptor), m_take(std::move(take)), m_ended(std::move(ended)),
      m_mayRead(std::move(mayRead)), m_thread([this] { readLoop(); })
{}

TSerialReader::~TSerialReader()
{
    m_stopping = true;
    m_thread.join();
    ::close(m_descriptor);
}

bool TSerialReader::waitUntilItMayRead() const
{
    while (!m_mayRead()) {
        if (m_stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(HoldBackCheckMs));
    }
    return !m_stopping;
}

void TSerialReader::readLoop()
{
    // Named as it shows in top -H and in a profiler.
    ::pthread_setname_np(::pthread_self(), "serial reader");
    const auto buffer = std::make_unique<char[]>(ReadBytes);
    // Under a flood the next bytes are usually there already, so the reader
    // reads first and waits only when nothing came.
    bool waited = false;
    while (waitUntilItMayRead()) {
        const ssize_t count = ::read(m_descriptor, buffer.get(), ReadBytes);
        if (count > 0) {
            m_take(QByteArrayView(buffer.get(), count));
            waited = false;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if ((count == 0 || errno == EAGAIN) && !waited) {
            pollfd device = {m_descriptor, POLLIN, 0};
            const int ready = ::poll(&device, 1, WaitMs);
            if (ready >= 0 || errno == EINTR) {
                waited = ready > 0;
                continue;
            }
        }
        // Ready after a wait, yet nothing to read, or a read error: the
        // device has hung up.
        if (!m_stopping)
            m_ended();
        return;
    }
}
