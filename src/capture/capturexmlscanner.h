#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <string>
#include <vector>

class CaptureFileSource;

// What makes a capture file not well-formed: the parser's description and
// the byte offset where it was found.
struct CaptureXmlFault
{
    const char *description;
    qint64 offset;
};

// Reads the XML of a capture file as a stream, holding only a window of it,
// and tells about the `datagram` children of the root as their elements
// end. The rules are those of the DOM parser that opened capture files
// before (pugixml with comments and processing instructions kept), so that
// a file is accepted or refused alike, and refused with the same
// description and offset: text, further elements and comments around the
// root are allowed, names are compared exactly, the first NUL ends the
// document, attribute values have their references replaced and their
// line ends and tabs made spaces.
class CaptureXmlScanner
{
public:
    enum class Step
    {
        // A `datagram` child of the root has ended.
        Datagram,
        // A piece of the file was read.
        Read,
        // The document has ended.
        End
    };

    // The file is read `pieceBytes` at a time, more while a token is
    // longer than the window.
    static constexpr qsizetype DefaultPieceBytes = 1 << 20;
    explicit CaptureXmlScanner(CaptureFileSource &source, qsizetype pieceBytes = DefaultPieceBytes);

    // Reads on to the next step. Throws CaptureXmlFault when the document
    // is not well-formed, AppError when the file cannot be read.
    Step next();

    // The last datagram's attributes as the values a DOM gives, each up to
    // its first NUL; empty when missing. A repeated attribute counts once,
    // the first time.
    [[nodiscard]] QByteArrayView direction() const { return m_direction; }
    [[nodiscard]] QByteArrayView data() const { return m_data; }
    [[nodiscard]] QByteArrayView time() const { return m_time; }
    [[nodiscard]] QByteArrayView valid() const { return m_valid; }
    // The last datagram's number among the root's `datagram` elements,
    // from 1.
    [[nodiscard]] qsizetype datagramNumber() const { return m_datagramNumber; }

    // After a fault: where a recording cut off in the middle of an append
    // can be read up to, or -1 when the fault is not such a tail. The tail
    // is one when the root `data` is still open, the file is read as it is,
    // and the rest of the file from the token at fault holds neither a
    // `datagram` nor a `data` closing tag; it begins after the last
    // `datagram` child that ended, or after the root's opening tag when
    // none did, and never before another `datagram` closing tag. Reads the
    // rest of the file.
    [[nodiscard]] qint64 damagedTailStart();
    // The bytes of the document, all of them once the end was reached.
    [[nodiscard]] qint64 length() const { return m_length; }
    // Once the end was reached: the bytes from the first NUL on, where the
    // document ends for the DOM parser too (zeros left by a power loss or
    // a full disk); 0 for a file without a NUL.
    [[nodiscard]] qint64 bytesFromNul() const { return m_endedAtNul ? m_length - m_nulAt : 0; }

private:
    // The window ran out before the token at m_pos could be read whole.
    struct NeedMore
    {
    };
    enum class Status
    {
        UnrecognizedTag,
        BadPi,
        BadComment,
        BadCdata,
        BadDoctype,
        BadStartElement,
        BadAttribute,
        BadEndElement,
        EndElementMismatch
    };
    // A comment or CDATA section longer than the window is scanned a
    // window at a time.
    enum class Section
    {
        None,
        Comment,
        Cdata
    };
    // The attributes of a datagram element read from its opening tag.
    struct DatagramAttributes
    {
        QByteArrayView direction, data, time, valid;
        bool hasDirection = false, hasData = false, hasTime = false, hasValid = false;
    };

    Step advance();
    void refill();
    void reachEnd();
    void endAtNul(qsizetype nulAt);
    Step endDocument(const char *s);
    // Passes text up to the next '<' or the end.
    const char *passText(const char *s);

    // Each reads the token that begins after its '<' and returns where it
    // ends; true when a datagram of the root ended with it.
    bool readTag(const char *s, const char *&end);
    bool readOpeningTag(const char *s, const char *&end);
    const char *readAttributes(const char *s, DatagramAttributes *wanted, bool &empty);
    bool readClosingTag(const char *s, const char *&end);
    const char *readPi(const char *s);
    const char *readMarkup(const char *s);
    const char *readSection(Section section, const char *from, qint64 contentStart);
    const char *readDoctype(const char *s);
    const char *readDoctypeIgnore(const char *s);
    const char *readDoctypePrimitive(const char *s);

    [[nodiscard]] const char *begin() const { return m_window.constData(); }
    [[nodiscard]] const char *limit() const { return m_window.constData() + m_end; }
    [[nodiscard]] qint64 offsetOf(const char *p) const { return m_windowOffset + (p - begin()); }
    [[nodiscard]] bool endsWith(char c, char e) const { return c == e || (c == 0 && m_endch == e); }
    // A token that reached to within a few bytes of the window's end is
    // read again once more is read: what follows may change it.
    void completeToken(const char *end) const;
    // Throws the fault found at `at` (or at `offset`) having read up to
    // `reached`.
    [[noreturn]] void fail(Status status, const char *at, const char *reached) const;
    [[noreturn]] void failAt(Status status, qint64 offset, const char *reached) const;
    [[nodiscard]] static const char *describe(Status status);

    void openElement(QByteArrayView name, const char *end, bool empty);
    bool closeElement(const char *end);
    void keepDatagram(const DatagramAttributes &attributes);
    // Where a damaged tail may begin after a tag that ends at `end`.
    [[nodiscard]] qint64 tailEnd(const char *end) const;
    [[nodiscard]] bool restHoldsClosingTags();

    CaptureFileSource &m_source;
    qsizetype m_pieceBytes;
    // Bytes of the document from m_windowOffset; a NUL at m_end.
    QByteArray m_window;
    qint64 m_windowOffset = 0;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    // Once the end of the file was read: its length and its last byte.
    // Like the DOM parser, the scanner then takes the last byte as the
    // document's end and lets it stand for a closing character where one
    // is due.
    bool m_atEnd = false;
    char m_endch = 0;
    qint64 m_length = 0;
    // The rest of the file after a NUL was read to learn its end: whether
    // it held the closing tags a damaged tail may not hold.
    bool m_endedAtNul = false;
    qint64 m_nulAt = 0;
    bool m_restHeldClosingTags = false;
    bool m_bomChecked = false;
    // The text being read holds more than spaces.
    bool m_textHasCharacters = false;
    Section m_section = Section::None;
    qint64 m_sectionStart = 0;

    // The names of the open elements, one after the other.
    std::string m_openNames;
    std::vector<qsizetype> m_nameStarts;
    bool m_sawElement = false;
    enum class Root
    {
        NotYet,
        Open,
        Closed
    } m_root = Root::NotYet;
    bool m_rootIsData = false;
    bool m_datagramOpen = false;
    qsizetype m_datagramNumber = 0;
    QByteArray m_direction, m_data, m_time, m_valid;
    qint64 m_tailStart = -1;
};
