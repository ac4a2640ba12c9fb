#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <mutex>

// The file a recording is written to, kept a complete capture file between
// appends: each append writes its elements (XML `datagram` elements, or
// pcapng blocks) over the file's tail (the XML closing tag; pcapng has
// none) and the tail again after them, so that a reader opening the file at
// any moment sees a whole file, and one killed halfway through an append
// leaves only an unfinished tail.
//
// With a size limit, the file is rotated once the next elements would make
// it pass the limit: it is closed and renamed with the next free number
// before its suffix (name.xml becomes name.1.xml, then name.2.xml ...; the
// number goes on from the highest one already in the folder, so older parts
// are never overwritten) and name.xml begins anew. Errors throw AppError
// naming the file and the system's reason; a write that fails leaves the
// file a whole document of the datagrams before it.
//
// The file is locked (flock) while it is written: a second recording of the
// same file, in this program or another, is refused.
class TRecordingFile
{
public:
    // Opens the file anew (an existing one is emptied) and writes an empty
    // file, `head` and `tail`, as every part begins; throws AppError when
    // another recording writes it. `sizeLimit` 0 means no limit.
    TRecordingFile(const QString &fileName, qint64 sizeLimit, QByteArray head, QByteArray tail);
    ~TRecordingFile();
    TRecordingFile(const TRecordingFile &) = delete;
    TRecordingFile &operator=(const TRecordingFile &) = delete;

    // The file would stay within the limit with this many more bytes of
    // elements.
    [[nodiscard]] bool fits(qsizetype elementBytes) const;
    // The file holds no datagram yet.
    [[nodiscard]] bool isEmpty() const;
    // Writes whole elements and the closing tag after them.
    void append(QByteArrayView elements);
    // Makes what was written reach the disk. May be called from another
    // thread than the one that appends, while it appends.
    void sync();
    // Syncs and closes the file, renames it with the next number and begins
    // the file anew. Returns the new name of the closed part.
    QString rotate();
    // The bytes of the file now, the closing tag included.
    [[nodiscard]] qint64 size() const;
    // The name a part is given when rotated away.
    [[nodiscard]] static QString PartName(const QString &fileName, int number);

private:
    void open();
    void close();
    void restoreEnd();
    void syncLocked();
    [[nodiscard]] int nextPartNumber() const;
    void syncFolder() const;
    [[nodiscard]] QString failure(const QString &what) const;
    bool writeAll(QByteArrayView bytes);

    QString m_fileName;
    qint64 m_sizeLimit;
    QByteArray m_head;
    QByteArray m_tail;
    // Held while the descriptor is synced or replaced, so that a sync from
    // another thread never meets a closed or reused descriptor.
    std::mutex m_fdMutex;
    int m_fd = -1;
    // Where the tail begins.
    qint64 m_contentEnd = 0;
    int m_nextPart = 1;
    // The file is a pipe (a named FIFO, as Wireshark reads a capture
    // through): written in order, never synced, rotated or cut back.
    bool m_stream = false;
};
