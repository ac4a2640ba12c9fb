#include "serialreader.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A read returns as soon as one byte is there, or with none after the wait,
// so that the reader sees in time that it is to end.
void setTimedReads(int descriptor)
{
    termios settings = {};
    if (::tcgetattr(descriptor, &settings) != 0)
        return;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = TSerialReader::WaitTenthsOfSecond;
    ::tcsetattr(descriptor, TCSANOW, &settings);
}

} // namespace

TSerialReader::TSerialReader(int descriptor, Take take, Ended ended, MayRead mayRead)
    : m_descriptor(descriptor), m_take(std::move(take)), m_ended(std::move(ended)),
      m_mayRead(std::move(mayRead))
{
    setTimedReads(m_descriptor);
    m_thread = std::thread([this] { readLoop(); });
}

TSerialReader::~TSerialReader()
{
    m_stopping = true;
    m_thread.join();
    ::close(m_descriptor);
}

bool TSerialReader::hungUp() const
{
    pollfd device = {m_descriptor, POLLIN, 0};
    return ::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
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
        const ssize_t count = ::read(m_descriptor, buffer.get(), ReadBytes);
        if (count > 0) {
            m_take(QByteArrayView(buffer.get(), count));
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A read with nothing is the wait running out, unless the device
        // has hung up, whose reads all come back empty at once.
        if (count == 0 && !hungUp())
            continue;
        const QString reason =
            count < 0 ? qt_error_string(errno) : QStringLiteral("the device hung up");
        if (!m_stopping)
            m_ended(reason);
        return;
    }
}
