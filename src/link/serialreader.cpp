#include "serialreader.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include <poll.h>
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
    const auto buffer = std::make_unique<char[]>(ReadBytes);
    while (waitUntilItMayRead()) {
        pollfd device = {m_descriptor, POLLIN, 0};
        const int ready = ::poll(&device, 1, WaitMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        const ssize_t count = ready > 0 ? ::read(m_descriptor, buffer.get(), ReadBytes) : -1;
        if (count > 0) {
            m_take(QByteArrayView(buffer.get(), count));
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A read error, or ready yet nothing to read: the device has hung up.
        if (!m_stopping)
            m_ended();
        return;
    }
}
