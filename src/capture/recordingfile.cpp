/*
 * TRecordingFile writes a recording through a POSIX descriptor so that the file on disk is a whole
 * capture file after every append. open() creates the file and locks it with flock before changing
 * it. For a FIFO it writes the head and then streams; for a regular file it empties the file and
 * writes head and tail. append() writes elements and tail together at m_contentEnd, and on a
 * failed write restoreEnd() cuts back to the last whole content. rotate() holds m_fdMutex while it
 * syncs, closes, renames and reopens, so that sync() from another thread never meets a closed
 * descriptor.
 */
#include "recordingfile.h"

#include "core/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Reads errno as it is now, so callers build their message right after the failing call, before
// anything else can change it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of the pieces one after the other from the offset, going on
// after short writes.
bool writeAllAt(int fd, std::array<iovec, 2> pieces, qint64 offset)
{
    // Empty pieces are stepped over before each pwritev. After a short write the offset moves on
    // and the pieces are advanced past what was written: with pieces of 10 and 5 bytes and 12
    // written, the first is done and the second keeps its last 3. EINTR is retried, and a zero
    // write is reported as ENOSPC so that failure() names a full disk.
    std::size_t first = 0;
    while (first < pieces.size()) {
        if (pieces[first].iov_len == 0) {
            ++first;
            continue;
        }
        const ssize_t written =
            ::pwritev(fd, pieces.data() + first, int(pieces.size() - first), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        offset += written;
        for (std::size_t left = std::size_t(written); left > 0;) {
            const std::size_t taken = std::min(left, pieces[first].iov_len);
            pieces[first].iov_base = static_cast<char *>(pieces[first].iov_base) + taken;
            pieces[first].iov_len -= taken;
            left -= taken;
            if (pieces[first].iov_len == 0)
                ++first;
        }
    }
    return true;
}

iovec piece(const char *data, qint64 size)
{
    // iovec takes a non-const pointer; pwritev only reads through it.
    return {const_cast<char *>(data), std::size_t(size)};
}

} // namespace

TRecordingFile::TRecordingFile(const QString &fileName, qint64 sizeLimit, QByteArray head,
                               QByteArray tail)
    : m_fileName(fileName), m_sizeLimit(sizeLimit), m_head(std::move(head)), m_tail(std::move(tail))
{
    // The part number is found before open(), from the parts already in the folder.
    m_nextPart = nextPartNumber();
    open();
}

TRecordingFile::~TRecordingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The number goes before the suffix after the last dot: "rec.xml" with 2 gives "rec.2.xml", and
// "rec" with 2 gives "rec.2".
QString TRecordingFile::PartName(const QString &fileName, int number)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : fileName.chopped(suffix.size() + 1);
    return suffix.isEmpty() ? QStringLiteral("%1.%2").arg(base).arg(number)
                            : QStringLiteral("%1.%2.%3").arg(base).arg(number).arg(suffix);
}

int TRecordingFile::nextPartNumber() const
{
    // Without a limit the file never rotates, so the folder is not scanned.
    if (m_sizeLimit <= 0)
        return 1;
    const QFileInfo info(m_fileName);
    const QString suffix = info.suffix();
    const QString name = info.fileName();
    const QString base = suffix.isEmpty() ? name : name.chopped(suffix.size() + 1);
    // Built from the file's own name, so it cannot be a static one.
    const QRegularExpression part(
        QStringLiteral("^%1\\.(\\d+)%2$")
            .arg(QRegularExpression::escape(base),
                 suffix.isEmpty() ? QString()
                                  : QStringLiteral("\\.") + QRegularExpression::escape(suffix)));
    int highest = 0;
    // Only file names of the form base.N.suffix match; with rec.1.xml and rec.4.xml present, the
    // next part is 5.
    for (const QString &entry : info.dir().entryList(QDir::Files)) {
        const QRegularExpressionMatch match =
            part.match(entry); // clazy:exclude=use-static-qregularexpression
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest + 1;
}

QString TRecordingFile::failure(const QString &what) const
{
    return QStringLiteral("Cannot %1 file \"%2\". %3").arg(what, m_fileName, systemReason());
}

// The file is locked before it is emptied: a file another recording
// writes is refused as it is, so that two streams never mix in it.
void TRecordingFile::open()
{
    // No O_TRUNC: the file must not be emptied before the lock shows no other recording writes it.
    m_fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw AppError(failure(QStringLiteral("write")));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is kept because close() may change it, then restored for failure().
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK)
            throw AppError(QStringLiteral("Cannot record to file \"%1\". Another recording is "
                                          "writing it.")
                               .arg(m_fileName));
        errno = error;
        throw AppError(failure(QStringLiteral("lock")));
    }
    struct stat status = {};
    // A failing fstat is taken as a regular file.
    m_stream = ::fstat(m_fd, &status) == 0 && S_ISFIFO(status.st_mode);
    if (m_stream) {
        // A pipe is written straight on: a reader has what came, and a form
        // with a tail cannot be kept whole in it.
        if (!m_tail.isEmpty())
            throw AppError(QStringLiteral("Cannot record to the pipe \"%1\" in this form: record "
                                          "pcapng to it.")
                               .arg(m_fileName));
        if (!writeAll(m_head))
            throw AppError(failure(QStringLiteral("write")));
        m_contentEnd = m_head.size();
        return;
    }
    // The file is emptied only now that it is locked; then head and tail are written from offset
    // 0.
    if (::ftruncate(m_fd, 0) != 0 ||
        !writeAllAt(m_fd,
                    {piece(m_head.data(), m_head.size()), piece(m_tail.data(), m_tail.size())}, 0))
        throw AppError(failure(QStringLiteral("write")));
    m_contentEnd = m_head.size();
}

void TRecordingFile::close()
{
    // The descriptor is marked closed even when close fails, so the destructor never closes it
    // again.
    if (m_fd >= 0 && ::close(m_fd) != 0) {
        m_fd = -1;
        throw AppError(failure(QStringLiteral("write")));
    }
    m_fd = -1;
}

bool TRecordingFile::fits(qsizetype elementBytes) const
{
    // For example, with a limit of 1000, content ending at 900 and a 20-byte tail, 80 more bytes
    // fit and 81 do not. Pipes and files without a limit always fit.
    return m_stream || m_sizeLimit <= 0 ||
           m_contentEnd + elementBytes + m_tail.size() <= m_sizeLimit;
}

bool TRecordingFile::isEmpty() const
{
    return m_contentEnd == m_head.size();
}

void TRecordingFile::append(QByteArrayView elements)
{
    if (m_stream) {
        if (!writeAll(elements))
            throw AppError(failure(QStringLiteral("write")));
        m_contentEnd += elements.size();
        return;
    }
    // One pwritev at m_contentEnd writes the elements over the old tail and the tail after them;
    // m_contentEnd moves on only after both are written.
    if (!writeAllAt(m_fd,
                    {piece(elements.data(), elements.size()), piece(m_tail.data(), m_tail.size())},
                    m_contentEnd)) {
        // The message is built before restoreEnd(), which makes system calls that can change
        // errno.
        const QString message = failure(QStringLiteral("write"));
        restoreEnd();
        throw AppError(message);
    }
    m_contentEnd += elements.size();
}

// A write cut short (a full disk) leaves part of an element: the file goes
// back to its last whole datagram and gets its closing tag again, in the
// room the cut element took, so that any reader takes it.
void TRecordingFile::restoreEnd()
{
    // Cutting at m_contentEnd removes the partly written elements; the tail written there again
    // makes the file whole.
    if (::ftruncate(m_fd, off_t(m_contentEnd)) == 0)
        writeAllAt(m_fd, {piece(m_tail.data(), m_tail.size()), piece(nullptr, 0)}, m_contentEnd);
}

void TRecordingFile::sync()
{
    const std::lock_guard lock(m_fdMutex);
    syncLocked();
}

bool TRecordingFile::writeAll(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        // Pipes are written in order, so a plain write is used; a zero write counts as failure, as
        // no progress can be made.
        const ssize_t written = ::write(m_fd, bytes.data() + at, std::size_t(bytes.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
}

void TRecordingFile::syncLocked()
{
    // Pipes are never synced; fdatasync flushes the data of a regular file.
    if (m_stream)
        return;
    if (::fdatasync(m_fd) != 0)
        throw AppError(failure(QStringLiteral("write")));
}

void TRecordingFile::syncFolder() const
{
    // The new name must reach the disk too, or after a power loss the
    // folder may not list what was synced.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_fileName).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

QString TRecordingFile::rotate()
{
    // The lock is held through the whole swap of descriptors, so a concurrent sync() waits for the
    // new file.
    const std::lock_guard lock(m_fdMutex);
    syncLocked();
    close();
    QString part = PartName(m_fileName, m_nextPart++);
    if (::rename(QFile::encodeName(m_fileName).constData(), QFile::encodeName(part).constData()) !=
        0)
        throw AppError(failure(QStringLiteral("rename")));
    open();
    syncFolder();
    return part;
}

qint64 TRecordingFile::size() const
{
    // The tail is always on disk after the content, so it counts in the size.
    return m_contentEnd + m_tail.size();
}
