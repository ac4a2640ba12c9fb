/*
 * Reads a file through a POSIX descriptor and hands its text out as UTF-8, a piece at a time. The
 * first read() fills m_pending with about 64 KiB through readHead(), and guessEncoding() picks an
 * encoding from those bytes. UTF-8 text is handed out from m_pending first and then straight from
 * the file. Other encodings are converted: each raw read is appended to m_pending, and
 * convertPending() turns its whole characters into UTF-8 while keeping a trailing partial
 * character for the next read. rewind() clears all of this state, so the encoding is guessed
 * again.
 */
#include "capturefilesource.h"

#include "codepointutf8.h"
#include "core/apperror.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameCharacter(char c)
{
    // Every byte from 0x80 up is accepted, so the bytes of a multi-byte name pass without being
    // decoded.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           (u >= '0' && u <= '9') || u == '_' || u == ':' || u == '-' || u == '.';
}

// The value of `encoding` in a declaration at the head of the file, or an
// empty view.
QByteArrayView declaredEncoding(QByteArrayView head)
{
    // A declaration must open with "<?xml" and a space, tab, CR or LF, so "<?xml-stylesheet" is
    // not taken for one.
    if (head.size() < 6 || !head.startsWith("<?xml") || !isSpace(head[5]))
        return {};
    // The bound i + 1 < size keeps head[i + 1] inside the view.
    for (qsizetype i = 6; i + 1 < head.size(); ++i) {
        // A question mark ends the declaration: no encoding was given.
        if (head[i] == '?')
            return {};
        if (head[i] != 'e' || head[i + 1] != 'n')
            continue;
        // The version before the encoding cannot hold "en": this is it.
        qsizetype at = i;
        if (!head.sliced(at).startsWith("encoding"))
            return {};
        // Skips the eight letters of "encoding".
        at += 8;
        while (at < head.size() && isSpace(head[at]))
            ++at;
        if (at >= head.size() || head[at] != '=')
            return {};
        ++at;
        while (at < head.size() && isSpace(head[at]))
            ++at;
        // A double quote is used when one is there; otherwise a single quote is expected, and the
        // next check fails on anything else. For encoding='latin1' the quote is '\'' and the
        // result is latin1.
        const char quote = at < head.size() && head[at] == '"' ? '"' : '\'';
        if (at >= head.size() || head[at] != quote)
            return {};
        const qsizetype start = ++at;
        while (at < head.size() && isNameCharacter(head[at]))
            ++at;
        if (at >= head.size() || head[at] != quote)
            return {};
        return head.sliced(start, at - start);
    }
    return {};
}

bool isLatin1Name(QByteArrayView name)
{
    // Only these two names, in any case, count as ISO-8859-1; any other name, or none, leaves the
    // file as UTF-8.
    return name.compare("iso-8859-1", Qt::CaseInsensitive) == 0 ||
           name.compare("latin1", Qt::CaseInsensitive) == 0;
}

quint32 unit16(const char *at, bool bigEndian)
{
    const auto b0 = quint32(quint8(at[0])), b1 = quint32(quint8(at[1]));
    // The bytes 0x3C 0x00 give 0x003C little-endian and 0x3C00 big-endian.
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
}

quint32 unit32(const char *at, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(at[i])) << (bigEndian ? 8 * (3 - i) : 8 * i);
    return value;
}

// Converts the whole UTF-16 characters at the start of `in`; returns how
// many bytes were used. A surrogate that pairs with nothing is left out.
qsizetype convertUtf16(QByteArrayView in, bool bigEndian, bool atEnd, QByteArray &out)
{
    qsizetype at = 0;
    while (at + 2 <= in.size()) {
        const quint32 lead = unit16(in.data() + at, bigEndian);
        // Code units outside 0xD800..0xDFFF are characters by themselves.
        if (lead < 0xD800 || lead >= 0xE000) {
            AppendCodePointUtf8(out, lead);
            at += 2;
        } else if (lead < 0xDC00) {
            // A lead surrogate in the last two bytes stays unused until more is read, so a pair
            // split across reads is still joined; at the file's end it is skipped.
            if (at + 4 > in.size()) {
                if (!atEnd)
                    break;
                at += 2;
                continue;
            }
            const quint32 trail = unit16(in.data() + at + 2, bigEndian);
            if (trail >= 0xDC00 && trail < 0xE000) {
                // For lead 0xD83D and trail 0xDE00 this gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                AppendCodePointUtf8(out, 0x10000 + ((lead & 0x3FF) << 10) + (trail & 0x3FF));
                at += 4;
            } else {
                // Only the lead is skipped; the unit after it is looked at again as a lead of its
                // own.
                at += 2;
            }
        } else {
            // A trail surrogate with no lead before it is skipped.
            at += 2;
        }
    }
    return at;
}

qsizetype convertUtf32(QByteArrayView in, bool bigEndian, QByteArray &out)
{
    qsizetype at = 0;
    // One to three bytes left at the end are not used; the caller keeps them until more is read.
    for (; at + 4 <= in.size(); at += 4)
        AppendCodePointUtf8(out, unit32(in.data() + at, bigEndian));
    return at;
}

} // namespace

CaptureFileSource::CaptureFileSource(const QString &fileName) : m_fileName(fileName)
{
    // ::open() on a folder can succeed with O_RDONLY, which is why the fstat() check below is
    // needed.
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        fail(errno);
    struct stat status = {};
    if (::fstat(m_fd, &status) != 0) {
        // errno is saved because ::close() may change it before fail() formats the reason.
        const int error = errno;
        ::close(m_fd);
        fail(error);
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(m_fd);
        fail(EISDIR);
    }
    m_size = status.st_size;
}

// Every failure in the constructor throws, so a constructed object holds an open descriptor to
// close.
CaptureFileSource::~CaptureFileSource()
{
    ::close(m_fd);
}

void CaptureFileSource::rewind()
{
    if (::lseek(m_fd, 0, SEEK_SET) < 0)
        fail(errno);
    // With the encoding back to Unknown, the next read() reads the head again from the start.
    m_bytesRead = 0;
    m_encoding = Encoding::Unknown;
    m_pending.clear();
    m_converted = false;
    m_ended = false;
}

qsizetype CaptureFileSource::read(QByteArray &out, qsizetype maxBytes)
{
    if (m_encoding == Encoding::Unknown)
        readHead(maxBytes);
    const qsizetype before = out.size();
    // The head read by readHead() is handed out whole on the first call, so that call may return
    // more than maxBytes.
    if (m_encoding == Encoding::Utf8) {
        if (!m_pending.isEmpty()) {
            out.append(m_pending);
            m_pending.clear();
            return out.size() - before;
        }
        // The array grows by maxBytes first and is then cut back to what the read returned.
        out.resize(before + maxBytes);
        out.resize(before + readRaw(out.data() + before, maxBytes));
        return out.size() - before;
    }
    // What is pending may make no character yet (half a code unit, a lone
    // surrogate): read on until something comes out or the file ends.
    bool atEnd = m_ended;
    for (;;) {
        convertPending(out, atEnd);
        if (out.size() > before)
            return out.size() - before;
        if (atEnd) {
            // Converted text was always parsed from a copy ending in a NUL.
            if (m_converted && !m_ended)
                out.append('\0');
            m_ended = true;
            return out.size() - before;
        }
        const qsizetype had = m_pending.size();
        // New bytes go after any partial character left in m_pending, so its units are joined with
        // the rest of it.
        m_pending.resize(had + maxBytes);
        const qsizetype got = readRaw(m_pending.data() + had, maxBytes);
        m_pending.resize(had + got);
        // A read of zero bytes is the end of the file; the next pass converts with atEnd and drops
        // what cannot form a character.
        atEnd = got == 0;
    }
}

void CaptureFileSource::readHead(qsizetype maxBytes)
{
    // Enough for any declaration that is not padded out; too short a file
    // is taken as UTF-8 whatever its bytes.
    constexpr qsizetype HeadBytes = 64 * 1024;
    // Reads go on in maxBytes pieces, so the head can pass 64 KiB by up to one piece. A zero-byte
    // read ends the loop.
    while (m_pending.size() < HeadBytes) {
        const qsizetype had = m_pending.size();
        m_pending.resize(had + maxBytes);
        const qsizetype got = readRaw(m_pending.data() + had, maxBytes);
        m_pending.resize(had + got);
        if (got == 0)
            break;
    }
    m_encoding = guessEncoding(m_pending);
}

CaptureFileSource::Encoding CaptureFileSource::guessEncoding(QByteArrayView head)
{
    if (head.size() < 4)
        return Encoding::Utf8;
    const auto b = [&head](int i) { return quint8(head[i]); };
    // Byte order marks.
    if (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)
        return Encoding::Utf32Be;
    // This UTF-32 mark begins with the UTF-16 little-endian mark FF FE, so it must be checked
    // first; in the same way "<" 0 0 0 is checked before "<" 0.
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0)
        return Encoding::Utf32Le;
    if (b(0) == 0xFE && b(1) == 0xFF)
        return Encoding::Utf16Be;
    if (b(0) == 0xFF && b(1) == 0xFE)
        return Encoding::Utf16Le;
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return Encoding::Utf8;
    // "<" or "<?" as the wider forms write them.
    if (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) == '<')
        return Encoding::Utf32Be;
    if (b(0) == '<' && b(1) == 0 && b(2) == 0 && b(3) == 0)
        return Encoding::Utf32Le;
    if (b(0) == 0 && b(1) == '<')
        return Encoding::Utf16Be;
    if (b(0) == '<' && b(1) == 0)
        return Encoding::Utf16Le;
    // With no declaration, or one naming any other encoding, the file is read as UTF-8.
    return isLatin1Name(declaredEncoding(head)) ? Encoding::Latin1 : Encoding::Utf8;
}

qsizetype CaptureFileSource::readRaw(char *to, qsizetype maxBytes)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, to, std::size_t(maxBytes));
        if (got >= 0) {
            // Only the file's own bytes are counted here, not the UTF-8 that conversion makes from
            // them.
            m_bytesRead += got;
            return got;
        }
        // A read cut short by a signal is retried; any other error throws.
        if (errno != EINTR)
            fail(errno);
    }
}

void CaptureFileSource::convertPending(QByteArray &out, bool atEnd)
{
    const qsizetype before = out.size();
    qsizetype used = 0;
    switch (m_encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        m_converted = true;
        used = convertUtf16(m_pending, m_encoding == Encoding::Utf16Be, atEnd, out);
        break;
    case Encoding::Utf32Le:
    case Encoding::Utf32Be:
        m_converted = true;
        used = convertUtf32(m_pending, m_encoding == Encoding::Utf32Be, out);
        break;
    case Encoding::Latin1:
        for (const char c : std::as_const(m_pending))
            AppendCodePointUtf8(out, quint8(c));
        // Bytes below 0x80 keep their length in UTF-8, so the output differs from the file only
        // once a byte of 0x80 or above is met.
        m_converted = m_converted || out.size() - before != m_pending.size();
        used = m_pending.size();
        break;
    case Encoding::Unknown:
    case Encoding::Utf8:
        break;
    }
    // At the end, the bytes of a character that never completed are dropped rather than kept.
    if (atEnd)
        m_pending.clear();
    else
        m_pending.remove(0, used);
}

void CaptureFileSource::fail(int error) const
{
    // qt_error_string() turns the errno value into the reason shown after the file's name.
    throw AppError(
        QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, qt_error_string(error)));
}
