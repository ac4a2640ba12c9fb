#include "containsbytes.h"

#include <cstring>

bool ContainsBytes(QByteArrayView data, QByteArrayView pattern) noexcept
{
    // A general substring search spends more on setting up than on
    // searching bytes this short, so look for the first byte and compare
    // the rest where it occurs.
    const qsizetype length = pattern.size();
    if (length == 0)
        return true;
    if (data.size() < length)
        return false;
    const char *at = data.data();
    const char *const last = data.data() + (data.size() - length);
    while (at <= last) {
        at = static_cast<const char *>(std::memchr(at, pattern[0], std::size_t(last - at) + 1));
        if (!at)
            return false;
        if (std::memcmp(at + 1, pattern.data() + 1, std::size_t(length - 1)) == 0)
            return true;
        ++at;
    }
    return false;
}
