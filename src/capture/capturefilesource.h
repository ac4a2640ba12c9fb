#pragma once

#include <QByteArray>
#include <QString>

// The text of a capture file read from its start as UTF-8, a piece at a
// time, so that a file of any size is read in bounded memory. A file in
// UTF-16 or UTF-32 (told by a byte order mark or by how its first character
// is written) or declared ISO-8859-1 is converted as it is read, the way the
// program has always read such files: code units that make no character
// are left out, and converted text ends with a NUL of its own.
class CaptureFileSource
{
public:
    // Opens the file; throws AppError naming it and the reason when it
    // cannot be read (a folder cannot).
    explicit CaptureFileSource(const QString &fileName);
    ~CaptureFileSource();
    CaptureFileSource(const CaptureFileSource &) = delete;
    CaptureFileSource &operator=(const CaptureFileSource &) = delete;

    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    // The file's size when it was opened.
    [[nodiscard]] qint64 size() const { return m_size; }
    // The file's own bytes read since the start.
    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead; }
    // The text read so far is the file's bytes as they are.
    [[nodiscard]] bool readsAsIs() const
    {
        return m_encoding == Encoding::Utf8 || (m_encoding == Encoding::Latin1 && !m_converted);
    }

    // Goes back to the file's start.
    void rewind();
    // Appends about `maxBytes` more of the text to `out`; returns how many
    // bytes, 0 at the end of the file. Throws AppError when the file cannot
    // be read.
    qsizetype read(QByteArray &out, qsizetype maxBytes);

private:
    enum class Encoding
    {
        Unknown,
        Utf8,
        Utf16Le,
        Utf16Be,
        Utf32Le,
        Utf32Be,
        Latin1
    };

    [[nodiscard]] static Encoding guessEncoding(QByteArrayView head);
    qsizetype readRaw(char *to, qsizetype maxBytes);
    // Reads until the encoding can be told from the file's first bytes.
    void readHead(qsizetype maxBytes);
    // Converts the whole characters in m_pending to UTF-8 at the end of
    // `out`; what starts a character that has not been read yet stays, and
    // at the end of the file is left out.
    void convertPending(QByteArray &out, bool atEnd);
    [[noreturn]] void fail(int error) const;

    QString m_fileName;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_bytesRead = 0;
    Encoding m_encoding = Encoding::Unknown;
    // Bytes read but not handed out yet.
    QByteArray m_pending;
    // Some text differed from the file's bytes; its end was handed out.
    bool m_converted = false;
    bool m_ended = false;
};
