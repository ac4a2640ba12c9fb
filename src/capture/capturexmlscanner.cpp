/*
 * Scans a capture XML document read a piece at a time from a CaptureFileSource, holding only a
 * sliding window, and stops at each `datagram` element directly inside the root to keep its
 * decoded attributes. next() runs advance(); any routine short of bytes throws NeedMore, refill()
 * drops what was consumed and reads more, and the token is scanned again from m_pos. State is
 * changed only after completeToken() has seen Lookahead bytes past a token, so a token can be
 * rescanned. At the end, the file's last byte is replaced by a NUL and kept in m_endch, which
 * routines consult where a token might end on it. Faults are thrown as CaptureXmlFault with a
 * message and a file offset.
 */
#include "capturexmlscanner.h"

#include "capturefilesource.h"
#include "codepointutf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// No decision about a token looks further past its end than this.
constexpr qsizetype Lookahead = 16;

// Only elements of this name one level inside the root stop the scan; a root of RootName also
// turns on the tracking of where the datagrams end (m_tailStart).
constexpr std::string_view DatagramName = "datagram";
constexpr std::string_view RootName = "data";

// Bit flags, so one table entry can mark a byte as both a name character and a name start.
enum : quint8
{
    SpaceClass = 1,
    NameClass = 2,
    NameStartClass = 4
};

// Names are made of letters, digits and "_:-." and any byte above ASCII,
// and begin with neither a digit nor "-" nor ".".
constexpr std::array<quint8, 256> CharacterClasses = [] {
    // Bytes given no class, such as '<', '=', a quote or NUL, are 0 and end every skip. For
    // example, 'a' gets 6, '7' gets 2 and a tab gets 1.
    std::array<quint8, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
        if (letter || c == '_' || c == ':')
            classes[c] = NameClass | NameStartClass;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[c] = NameClass;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            classes[c] = SpaceClass;
    }
    return classes;
}();

bool isSpace(char c)
{
    return CharacterClasses[quint8(c)] & SpaceClass;
}

bool isNameCharacter(char c)
{
    return CharacterClasses[quint8(c)] & NameClass;
}

bool isNameStart(char c)
{
    return CharacterClasses[quint8(c)] & NameStartClass;
}

// Both skips stop at the NUL after the window's bytes, since NUL has no class.
const char *skipSpace(const char *s)
{
    while (isSpace(*s))
        ++s;
    return s;
}

const char *skipName(const char *s)
{
    while (isNameCharacter(*s))
        ++s;
    return s;
}

// Reads the reference that begins at `value[amp]` ('&'), appends what it
// stands for and returns where reading goes on. Anything that is not one of
// the five named references or a numeric one ending in ';' stays as it is
// written, up to the character that broke it; numbers are not checked.
qsizetype appendReference(QByteArrayView value, qsizetype amp, QByteArray &out)
{
    // Past the value comes its quote, which no reference can hold.
    const auto at = [&value](qsizetype i) { return i < value.size() ? value[i] : '\0'; };
    // Appends the raw text from '&' up to, not including, `until`, and resumes there, so the
    // character that broke the reference is read again as plain text.
    const auto literal = [&](qsizetype until) {
        out.append(value.data() + amp, until - amp);
        return until;
    };
    const auto named = [&](qsizetype after, char c) {
        out.append(c);
        return after;
    };
    qsizetype i = amp + 1;
    switch (at(i)) {
    // For example "&#x41;" reads x, then 4 and 1 into 0x41, stops at ';' and appends 'A',
    // returning the index past ';'.
    case '#': {
        const bool hex = at(i + 1) == 'x';
        i += hex ? 2 : 1;
        // "&#;" or "&#x;" hold no digits: they stay literal, and the ';' follows as plain text.
        if (at(i) == ';')
            return literal(i);
        quint32 code = 0;
        for (;; ++i) {
            const auto c = quint8(at(i));
            // Unsigned arithmetic makes bytes below '0' wrap to huge values, so one comparison
            // tests the whole range '0'..'9'.
            if (c - quint32('0') <= 9)
                code = code * (hex ? 16 : 10) + (c - '0');
            else if (hex && (c | 0x20u) - quint32('a') <= 5)
                code = code * 16 + ((c | 0x20u) - 'a' + 10);
            else if (c == ';')
                break;
            else
                return literal(i);
        }
        AppendCodePointUtf8(out, code);
        return i + 1;
    }
    // "&amp;" and "&apos;" share the 'a', so the next byte picks which one to try. "&am;" keeps
    // "&am" literal and resumes at the ';'.
    case 'a':
        ++i;
        if (at(i) == 'm') {
            if (at(++i) == 'p' && at(++i) == ';')
                return named(i + 1, '&');
        } else if (at(i) == 'p') {
            if (at(++i) == 'o' && at(++i) == 's' && at(++i) == ';')
                return named(i + 1, '\'');
        }
        return literal(i);
    case 'g':
        if (at(++i) == 't' && at(++i) == ';')
            return named(i + 1, '>');
        return literal(i);
    case 'l':
        if (at(++i) == 't' && at(++i) == ';')
            return named(i + 1, '<');
        return literal(i);
    case 'q':
        if (at(++i) == 'u' && at(++i) == 'o' && at(++i) == 't' && at(++i) == ';')
            return named(i + 1, '"');
        return literal(i);
    default:
        return literal(i);
    }
}

bool isSpecialInValue(char c)
{
    return c == '&' || c == '\r' || c == '\n' || c == '\t';
}

// An attribute's value as a DOM holds it: references replaced, each line
// end (CR LF counts as one), line feed and tab made a space, and cut at the
// first NUL a reference made.
void decodeValue(QByteArrayView value, QByteArray &out)
{
    // The previous value is dropped, and the buffer is reused for each datagram.
    out.resize(0);
    qsizetype i = 0;
    for (;;) {
        const qsizetype plain = i;
        while (i < value.size() && !isSpecialInValue(value[i]))
            ++i;
        out.append(value.data() + plain, i - plain);
        if (i == value.size())
            break;
        // For example "a\r\nb&lt;" becomes "a b<": CR LF yields one space, and the reference
        // yields '<'.
        if (value[i] == '&') {
            i = appendReference(value, i, out);
        } else {
            out.append(' ');
            i += value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n' ? 2 : 1;
        }
    }
    // A reference such as "&#0;" can put a NUL in the output; everything from it on is dropped.
    if (const qsizetype nul = out.indexOf('\0'); nul >= 0)
        out.truncate(nul);
}

void noteAttribute(QByteArrayView name, QByteArrayView value, QByteArrayView &kept, bool &seen,
                   std::string_view wanted)
{
    // The first attribute of the wanted name wins; a later duplicate is ignored.
    if (!seen && name == QByteArrayView(wanted.data(), qsizetype(wanted.size()))) {
        kept = value;
        seen = true;
    }
}

// Whether text read a piece at a time holds a `datagram` or a `data`
// closing tag, also across the pieces' seams.
class ClosingTagSearch
{
public:
    void feed(QByteArrayView piece)
    {
        if (m_found || piece.isEmpty())
            return;
        // The seam joins up to TailLength bytes kept from earlier pieces with the first TailLength
        // of this one, so "</data" + ">" across two pieces is found.
        QByteArray seam = m_tail;
        seam.append(piece.first(std::min(piece.size(), TailLength)));
        m_found = holdsTag(seam) || holdsTag(piece);
        m_tail.append(piece.last(std::min(piece.size(), TailLength)));
        m_tail = m_tail.right(TailLength);
    }
    [[nodiscard]] bool found() const { return m_found; }

private:
    // One less than the length of "</datagram>", so any occurrence crossing a seam has at most
    // this many bytes on each side.
    static constexpr qsizetype TailLength = 10;

    static bool holdsTag(QByteArrayView text)
    {
        return text.contains("</datagram>") || text.contains("</data>");
    }

    QByteArray m_tail;
    bool m_found = false;
};

} // namespace

CaptureXmlScanner::CaptureXmlScanner(CaptureFileSource &source, qsizetype pieceBytes)
    : m_source(source), m_pieceBytes(pieceBytes)
{}

// Step::Read only means more bytes were read; the caller calls again until Datagram or End. A
// fault propagates as CaptureXmlFault.
CaptureXmlScanner::Step CaptureXmlScanner::next()
{
    try {
        return advance();
    } catch (const NeedMore &) {
        refill();
        return Step::Read;
    }
}

CaptureXmlScanner::Step CaptureXmlScanner::advance()
{
    // Reaching the end with no bytes at all means there is no document element; its offset is 0.
    if (m_atEnd && m_length == 0)
        throw CaptureXmlFault{"No document element found", 0};
    // The BOM test waits for Lookahead bytes, unless at the end, where the NUL ending the window
    // stops a short comparison.
    if (!m_bomChecked) {
        if (!m_atEnd && m_end - m_pos < Lookahead)
            throw NeedMore{};
        const char *s = begin() + m_pos;
        if (s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF')
            m_pos += 3;
        m_bomChecked = true;
    }
    // A comment or CDATA section cut by the window's end resumes its search for the terminator
    // here.
    if (m_section != Section::None)
        m_pos = readSection(m_section, begin() + m_pos, m_sectionStart) - begin();

    const char *s = begin() + m_pos;
    for (;;) {
        m_pos = s - begin();
        // The window always ends in a NUL, because a NUL found in the file truncates the window
        // there; meeting one means more must be read, or the document is complete.
        if (*s == 0) {
            if (!m_atEnd)
                throw NeedMore{};
            return endDocument(s);
        }
        if (*s != '<') {
            s = passText(s);
            continue;
        }
        // Text with characters inside an element ends the document when
        // its '<' is the document's last character.
        if (m_textHasCharacters && !m_nameStarts.empty() && s[1] == 0) {
            if (!m_atEnd)
                throw NeedMore{};
            return endDocument(s + 1);
        }
        const char *end = nullptr;
        // readTag returns true only when a datagram element has just been completed: an empty one
        // here, or the closing tag of one opened earlier.
        const bool datagram = readTag(s + 1, end);
        m_textHasCharacters = false;
        m_pos = end - begin();
        if (datagram)
            return Step::Datagram;
        s = end;
    }
}

const char *CaptureXmlScanner::passText(const char *s)
{
    const char *start = s;
    // Leading blanks after a tag are skipped only once; m_textHasCharacters survives a refill, so
    // text split across reads stays marked.
    if (!m_textHasCharacters) {
        s = skipSpace(s);
        if (*s == '<' || (*s == 0 && m_atEnd))
            return s;
        m_textHasCharacters = *s != 0;
    }
    // The search spans the window's bytes up to limit(), where the NUL sits.
    if (const auto *tag = static_cast<const char *>(std::memchr(s, '<', std::size_t(limit() - s))))
        return tag;
    if (m_atEnd)
        return limit();
    // Text says nothing: only its last bytes are kept, which may be the
    // file's last.
    m_pos = std::max<qsizetype>(start - begin(), m_end - Lookahead);
    throw NeedMore{};
}

// Consumed bytes are dropped and m_windowOffset advances, so that offsetOf() still gives file
// offsets.
void CaptureXmlScanner::refill()
{
    m_window.remove(0, m_pos);
    m_windowOffset += m_pos;
    m_end -= m_pos;
    m_pos = 0;
    // Asks for m_pieceBytes, or for as many bytes as are kept when that is more.
    const qsizetype read = m_source.read(m_window, std::max(m_pieceBytes, m_end));
    // Nothing more to read: the window's bytes are the file's last.
    if (read == 0) {
        reachEnd();
        return;
    }
    const qsizetype from = m_end;
    m_end = m_window.size();
    // Only the bytes just read are searched, since the kept ones were searched on their own read.
    if (const void *nul = std::memchr(begin() + from, 0, std::size_t(read)))
        endAtNul(static_cast<const char *>(nul) - begin());
}

void CaptureXmlScanner::reachEnd()
{
    // For example, a file ending in "</data>" leaves "</data" in the window followed by a NUL,
    // with m_endch '>' and m_length the full file size.
    m_atEnd = true;
    m_length = m_windowOffset + m_end;
    if (m_end > 0) {
        m_endch = m_window[m_end - 1];
        --m_end;
        m_window[m_end] = 0;
    }
}

void CaptureXmlScanner::endAtNul(qsizetype nulAt)
{
    // The document ends at its first NUL; the rest of the file only gives
    // the file's length and last byte, and may hold closing tags.
    ClosingTagSearch search;
    // The bytes from the NUL on are scanned only for closing tags, for their last byte and for
    // their count.
    const QByteArrayView afterNul = QByteArrayView(m_window).sliced(nulAt);
    search.feed(afterNul);
    m_endch = afterNul.back();
    m_length = m_windowOffset + m_window.size();
    QByteArray piece;
    // The source is read to its end here, so later reads return nothing.
    while (m_source.read(piece, m_pieceBytes) > 0) {
        search.feed(piece);
        m_endch = piece.back();
        m_length += piece.size();
        piece.clear();
    }
    // The window now stops at the NUL, and the scan ends there as at the file's end.
    m_nulAt = m_windowOffset + nulAt;
    m_window.truncate(nulAt);
    m_end = nulAt;
    m_atEnd = true;
    m_endedAtNul = true;
    m_restHeldClosingTags = search.found();
}

CaptureXmlScanner::Step CaptureXmlScanner::endDocument(const char *s)
{
    // Elements still open at the end fault as a mismatch at the end's position.
    if (!m_nameStarts.empty())
        fail(Status::EndElementMismatch, s, s);
    // The last byte was not read as such: a '<' there began a tag.
    if (m_endch == '<')
        throw CaptureXmlFault{"Could not determine tag type", m_length - 1};
    if (!m_sawElement)
        throw CaptureXmlFault{"No document element found", m_length - 1};
    return Step::End;
}

bool CaptureXmlScanner::readTag(const char *s, const char *&end)
{
    // Dispatches on the byte after '<': a name opens an element, '/' closes one, '?' begins a
    // processing instruction, and '!' begins a comment, CDATA or DOCTYPE.
    if (isNameStart(*s))
        return readOpeningTag(s, end);
    if (*s == '/')
        return readClosingTag(s + 1, end);
    if (*s == '?') {
        end = readPi(s);
        completeToken(end);
        return false;
    }
    if (*s == '!') {
        end = readMarkup(s);
        return false;
    }
    // The file ended in "<?", with the '?' hidden as m_endch.
    if (*s == 0 && m_endch == '?')
        fail(Status::BadPi, s, s);
    fail(Status::UnrecognizedTag, s, s);
}

bool CaptureXmlScanner::readOpeningTag(const char *s, const char *&end)
{
    const char *nameStart = s;
    s = skipName(s);
    const QByteArrayView name(nameStart, s - nameStart);
    // Only `datagram` elements directly inside an open root count; nested ones or ones after the
    // root closed do not.
    const bool isDatagram = m_root == Root::Open && m_nameStarts.size() == 1 &&
                            name == QByteArrayView(DatagramName.data(), DatagramName.size());
    DatagramAttributes attributes;
    bool empty = false;
    const char after = *s;
    if (after == '>') {
        ++s;
    } else if (isSpace(after)) {
        // Attributes are collected only for a datagram; for other elements they are only checked.
        s = readAttributes(s + 1, isDatagram ? &attributes : nullptr, empty);
    } else if (after == '/') {
        ++s;
        if (!endsWith(*s, '>'))
            fail(Status::BadStartElement, s, s);
        empty = true;
        s += *s == '>';
    } else if (after != 0) {
        fail(Status::BadStartElement, s + 1, s + 1);
    } else if (m_endch != '>') {
        fail(Status::BadStartElement, s, s);
    }
    // Must come before openElement(): a NeedMore after that would push the element twice when the
    // tag is rescanned.
    completeToken(s);
    end = s;

    // The name is copied into m_openNames here, since the window's bytes move on refill.
    openElement(name, s, empty);
    if (!isDatagram)
        return false;
    ++m_datagramNumber;
    keepDatagram(attributes);
    // A datagram with content is reported only when its closing tag is read (closeElement()).
    if (!empty) {
        m_datagramOpen = true;
        return false;
    }
    // An empty datagram ends where its tag ends, which moves the tail past it.
    if (m_rootIsData)
        m_tailStart = tailEnd(s);
    return true;
}

const char *CaptureXmlScanner::readAttributes(const char *s, DatagramAttributes *wanted,
                                              bool &empty)
{
    for (;;) {
        s = skipSpace(s);
        if (isNameStart(*s)) {
            const char *nameStart = s;
            s = skipName(s);
            const QByteArrayView name(nameStart, s - nameStart);
            // Blanks may stand on either side of '='.
            char c = *s++;
            if (isSpace(c)) {
                s = skipSpace(s);
                c = *s++;
            }
            // fail() always throws, so nothing after it runs.
            if (c != '=')
                fail(Status::BadAttribute, s, s);
            s = skipSpace(s);
            if (*s != '"' && *s != '\'')
                fail(Status::BadAttribute, s, s);
            const char quote = *s++;
            const char *value = s;
            // The value runs to the same quote; the other kind of quote may appear inside it.
            const auto *close =
                static_cast<const char *>(std::memchr(s, quote, std::size_t(limit() - s)));
            if (!close)
                fail(Status::BadAttribute, value, limit());
            // The views point into the window; keepDatagram() decodes them before any refill moves
            // the bytes.
            if (wanted) {
                const QByteArrayView text(value, close - value);
                noteAttribute(name, text, wanted->direction, wanted->hasDirection, "direction");
                noteAttribute(name, text, wanted->data, wanted->hasData, "data");
                noteAttribute(name, text, wanted->time, wanted->hasTime, "time");
                noteAttribute(name, text, wanted->valid, wanted->hasValid, "valid");
            }
            s = close + 1;
            // Two attributes need a blank between them: `a="1"b="2"` faults.
            if (isNameStart(*s))
                fail(Status::BadAttribute, s, s);
        } else if (*s == '/') {
            ++s;
            if (*s == '>') {
                empty = true;
                return s + 1;
            }
            // "/" as the window's last byte, with '>' hidden as m_endch, closes an empty element.
            if (*s == 0 && m_endch == '>') {
                empty = true;
                return s;
            }
            fail(Status::BadStartElement, s, s);
        } else if (*s == '>') {
            return s + 1;
        } else if (*s == 0 && m_endch == '>') {
            return s;
        } else {
            fail(Status::BadStartElement, s, s);
        }
    }
}

bool CaptureXmlScanner::readClosingTag(const char *s, const char *&end)
{
    const char *nameStart = s;
    // A closing tag with no element open, for example after the root closed, is a mismatch.
    if (m_nameStarts.empty())
        fail(Status::EndElementMismatch, nameStart, s);
    const char *open = m_openNames.data() + m_nameStarts.back();
    const qsizetype openLength = qsizetype(m_openNames.size()) - m_nameStarts.back();
    qsizetype matched = 0;
    // Compared byte by byte with the innermost open name, which m_nameStarts.back() locates in
    // m_openNames.
    for (; isNameCharacter(*s); ++s, ++matched) {
        if (matched == openLength || *s != open[matched])
            fail(Status::EndElementMismatch, nameStart, s);
    }
    // For example, open "data" and a file ending in "</data": "dat" matches, the hidden 'a' would
    // complete it, and the tag lacks only its '>', so this is a bad end tag rather than a
    // mismatch.
    if (matched < openLength) {
        // The file's last byte finishes the name where the document ends.
        if (*s == 0 && open[matched] == m_endch && matched + 1 == openLength)
            fail(Status::BadEndElement, s, s);
        fail(Status::EndElementMismatch, nameStart, s);
    }
    // Blanks may follow the name before '>'.
    s = skipSpace(s);
    if (*s != '>' && (*s != 0 || m_endch != '>'))
        fail(Status::BadEndElement, s, s);
    s += *s == '>';
    completeToken(s);
    end = s;
    return closeElement(s);
}

const char *CaptureXmlScanner::readPi(const char *s)
{
    ++s;
    const char *target = s;
    // The target must be a name; "<?" followed by a blank faults.
    if (!isNameStart(*s))
        fail(Status::BadPi, s, s);
    s = skipName(s);
    if (*s == 0)
        fail(Status::BadPi, s, s);
    const auto findEnd = [this](const char *from) {
        while (*from != 0 && !(from[0] == '?' && endsWith(from[1], '>')))
            ++from;
        if (*from == 0)
            fail(Status::BadPi, from, from);
        return from;
    };
    // The declaration is passed over whatever it holds.
    const bool declaration = (target[0] | ' ') == 'x' && (target[1] | ' ') == 'm' &&
                             (target[2] | ' ') == 'l' && target + 3 == s;
    // OR with a space lowercases ASCII letters, so "xml", "XML" and "Xml" all count as the
    // declaration, but "xmlns" does not.
    if (declaration) {
        s = findEnd(s);
        // Steps past "?>", or only past '?' when the '>' is the hidden last byte.
        return s + (s[1] == '>' ? 2 : 1);
    }
    const char after = *s++;
    // "<?name?>" is a processing instruction with no content.
    if (after == '?') {
        if (!endsWith(*s, '>'))
            fail(Status::BadPi, s, s);
        return s + (*s == '>');
    }
    if (!isSpace(after))
        fail(Status::BadPi, s, s);
    // findEnd() returns the '?', so +1 reaches the '>', which is passed only when it is really in
    // the window.
    s = findEnd(skipSpace(s)) + 1;
    return s + (*s == '>');
}

const char *CaptureXmlScanner::readMarkup(const char *s)
{
    ++s;
    // "<!--" opens a comment; its content is read as a section that may span several refills.
    if (*s == '-') {
        ++s;
        if (*s != '-')
            fail(Status::BadComment, s, s);
        ++s;
        completeToken(s);
        return readSection(Section::Comment, s, offsetOf(s));
    }
    // "<![CDATA[" must match byte by byte; p stops at the first byte that differs, which is where
    // the fault points.
    if (*s == '[') {
        const char *p = s;
        if (*++p == 'C' && *++p == 'D' && *++p == 'A' && *++p == 'T' && *++p == 'A' &&
            *++p == '[') {
            ++p;
            completeToken(p);
            return readSection(Section::Cdata, p, offsetOf(p));
        }
        fail(Status::BadCdata, p, p);
    }
    // The last byte of "DOCTYPE" may be the hidden m_endch.
    if (s[0] == 'D' && s[1] == 'O' && s[2] == 'C' && s[3] == 'T' && s[4] == 'Y' && s[5] == 'P' &&
        endsWith(s[6], 'E')) {
        const char *open = s - 2;
        // A DOCTYPE inside an element faults; before the root, or after it has closed, it is
        // passed over.
        if (!m_nameStarts.empty())
            fail(Status::BadDoctype, open, s + 7);
        const char *end = readDoctype(open);
        // The '>' is passed only when it is in the window; at the NUL the hidden last byte ended
        // it.
        end += *end != 0;
        completeToken(end);
        return end;
    }
    // The file ended in "<!", with the hidden last byte beginning a comment or CDATA.
    if (*s == 0 && m_endch == '-')
        fail(Status::BadComment, s, s);
    if (*s == 0 && m_endch == '[')
        fail(Status::BadCdata, s, s);
    fail(Status::UnrecognizedTag, s, s + 7);
}

const char *CaptureXmlScanner::readSection(Section section, const char *from, qint64 contentStart)
{
    // The comment's or CDATA's content is passed unread, up to the first terminator.
    const std::string_view terminator = section == Section::Comment ? "-->" : "]]>";
    const std::string_view text(from, std::size_t(limit() - from));
    const std::size_t found = text.find(terminator);
    const char *end = nullptr;
    const char *resumeAt = nullptr;
    // Found: the section ends after the terminator, and a rescan resumes at the terminator itself.
    if (found != std::string_view::npos) {
        end = from + found + terminator.size();
        resumeAt = from + found;
    } else if (!m_atEnd) {
        // Only the last bytes may begin the terminator, and they may be the
        // file's last.
        resumeAt = std::max(from, limit() - Lookahead);
    } else if (text.size() >= 2 && text.substr(text.size() - 2) == terminator.substr(0, 2) &&
               m_endch == '>') {
        // At the end, content ending in "--" or "]]", with '>' as the hidden last byte, ends at
        // the window's end.
        end = limit();
    } else {
        failAt(section == Section::Comment ? Status::BadComment : Status::BadCdata, contentStart,
               limit());
    }
    // Also when the terminator is found but fewer than Lookahead bytes follow it. m_sectionStart
    // is a file offset, so it stays right after the window shifts.
    if (!m_atEnd && (!end || end + Lookahead > limit())) {
        m_section = section;
        m_sectionStart = contentStart;
        m_pos = resumeAt - begin();
        throw NeedMore{};
    }
    // The section is done; advance() goes on from `end`.
    m_section = Section::None;
    return end;
}

const char *CaptureXmlScanner::readDoctype(const char *s)
{
    // Counts nested "<!" declarations, such as an internal subset's "<!ELEMENT ...>", whose '>'
    // must not end the DOCTYPE.
    qsizetype depth = 0;
    s += 2;
    while (*s != 0) {
        // "<![" begins a conditional section, which has its own nesting; "<!-" goes on to be read
        // as a comment.
        if (s[0] == '<' && s[1] == '!' && s[2] != '-') {
            if (s[2] == '[') {
                s = readDoctypeIgnore(s);
            } else {
                s += 2;
                ++depth;
            }
        } else if (s[0] == '<' || s[0] == '"' || s[0] == '\'') {
            // Quoted strings, processing instructions and comments are passed whole, so a '>' or
            // '<' inside them is not counted.
            s = readDoctypePrimitive(s);
        } else if (*s == '>') {
            if (depth == 0)
                return s;
            --depth;
            ++s;
        } else {
            ++s;
        }
    }
    // Running into the NUL is only an end when nothing is left open and the hidden last byte is
    // '>'.
    if (depth != 0 || m_endch != '>')
        fail(Status::BadDoctype, s, s);
    return s;
}

const char *CaptureXmlScanner::readDoctypeIgnore(const char *s)
{
    // Each "<![" inside opens a level that a "]]>" closes; the "]]>" at depth 0 ends the section.
    qsizetype depth = 0;
    s += 3;
    while (*s != 0) {
        if (s[0] == '<' && s[1] == '!' && s[2] == '[') {
            s += 3;
            ++depth;
        } else if (s[0] == ']' && s[1] == ']' && s[2] == '>') {
            s += 3;
            if (depth == 0)
                return s;
            --depth;
        } else {
            ++s;
        }
    }
    fail(Status::BadDoctype, s, s);
}

const char *CaptureXmlScanner::readDoctypePrimitive(const char *s)
{
    // Passes to the closing text and returns past it; the NUL faults, as more bytes or the end
    // decide.
    const auto passTo = [this](const char *from, std::string_view closing) {
        while (*from != 0 && std::string_view(from, closing.size()) != closing)
            ++from;
        if (*from == 0)
            fail(Status::BadDoctype, from, from);
        return from + closing.size();
    };
    if (*s == '"' || *s == '\'')
        return passTo(s + 1, std::string_view(s, 1));
    if (s[0] == '<' && s[1] == '?')
        return passTo(s + 2, "?>");
    if (s[0] == '<' && s[1] == '!' && s[2] == '-' && s[3] == '-')
        return passTo(s + 4, "-->");
    // A '<' in the subset that is neither "<?" nor "<!--" faults.
    fail(Status::BadDoctype, s, s + 4);
}

void CaptureXmlScanner::completeToken(const char *end) const
{
    // At the end nothing more can come, so any token is complete.
    if (!m_atEnd && end + Lookahead > limit())
        throw NeedMore{};
}

void CaptureXmlScanner::fail(Status status, const char *at, const char *reached) const
{
    failAt(status, offsetOf(at), reached);
}

void CaptureXmlScanner::failAt(Status status, qint64 offset, const char *reached) const
{
    // Before the end of the file, a fault near the window's end may be
    // none once more is read.
    if (!m_atEnd && reached + Lookahead > limit())
        throw NeedMore{};
    // A NUL as the file's last byte is not counted in.
    if (offset > 0 && offset == m_length - 1 && m_endch == 0)
        --offset;
    throw CaptureXmlFault{describe(status), offset};
}

// Maps each status to the message a fault carries; a status not listed gets the generic message.
const char *CaptureXmlScanner::describe(Status status)
{
    switch (status) {
    case Status::UnrecognizedTag:
        return "Could not determine tag type";
    case Status::BadPi:
        return "Error parsing document declaration/processing instruction";
    case Status::BadComment:
        return "Error parsing comment";
    case Status::BadCdata:
        return "Error parsing CDATA section";
    case Status::BadDoctype:
        return "Error parsing document type declaration";
    case Status::BadStartElement:
        return "Error parsing start element tag";
    case Status::BadAttribute:
        return "Error parsing element attribute";
    case Status::BadEndElement:
        return "Error parsing end element tag";
    case Status::EndElementMismatch:
        return "Start-end tags mismatch";
    }
    return "Internal error occurred";
}

void CaptureXmlScanner::openElement(QByteArrayView name, const char *end, bool empty)
{
    // Only an element opened while none is open is a top-level one; the first such sets the root,
    // and later ones leave it as it is.
    if (m_nameStarts.empty()) {
        m_sawElement = true;
        // An empty root such as "<data/>" is closed at once, so no datagram can follow.
        if (m_root == Root::NotYet) {
            m_root = empty ? Root::Closed : Root::Open;
            m_rootIsData = name == QByteArrayView(RootName.data(), RootName.size());
            if (m_rootIsData)
                m_tailStart = tailEnd(end);
        }
    }
    // An empty element is opened and closed at once, so nothing is pushed. For example,
    // "<data><datagram>" leaves m_openNames "datadatagram" and m_nameStarts {0, 4}.
    if (!empty) {
        m_nameStarts.push_back(qsizetype(m_openNames.size()));
        m_openNames.append(name.data(), std::size_t(name.size()));
    }
}

bool CaptureXmlScanner::closeElement(const char *end)
{
    // The depth is taken before popping: 1 is the root closing, 2 an element directly inside it.
    const qsizetype depth = qsizetype(m_nameStarts.size());
    const bool isDatagram =
        std::string_view(m_openNames).substr(std::size_t(m_nameStarts.back())) == DatagramName;
    // Drops the innermost name from the concatenation.
    m_openNames.resize(std::size_t(m_nameStarts.back()));
    m_nameStarts.pop_back();
    if (depth == 1 && m_root == Root::Open)
        m_root = Root::Closed;
    // Within depth 2 only a datagram opened with content can be open, so this closing tag ends it.
    if (depth == 2 && m_datagramOpen) {
        m_datagramOpen = false;
        if (m_rootIsData)
            m_tailStart = tailEnd(end);
        return true;
    }
    // A tail never ends after another `datagram` closing tag.
    if (isDatagram)
        m_tailStart = -1;
    return false;
}

qint64 CaptureXmlScanner::tailEnd(const char *end) const
{
    // end[-1] is not '>' only when the tag was completed by the hidden last byte.
    if (end[-1] == '>')
        return offsetOf(end);
    // The file's last byte stood for the tag's '>': the tag ends with the
    // file, unless a NUL came between.
    return m_endedAtNul ? -1 : m_length;
}

void CaptureXmlScanner::keepDatagram(const DatagramAttributes &attributes)
{
    decodeValue(attributes.direction, m_direction);
    decodeValue(attributes.data, m_data);
    decodeValue(attributes.time, m_time);
    decodeValue(attributes.valid, m_valid);
}

qint64 CaptureXmlScanner::damagedTailStart()
{
    // A tail is reported only while a "data" root is left open at the end, no closing tag follows
    // the scan position, and the source reads its bytes as they are.
    if (!m_rootIsData || m_root != Root::Open || m_tailStart < 0 || restHoldsClosingTags() ||
        !m_source.readsAsIs())
        return -1;
    return m_tailStart;
}

bool CaptureXmlScanner::restHoldsClosingTags()
{
    ClosingTagSearch search;
    // The window's unscanned bytes come first, with the last byte still hidden.
    search.feed(QByteArrayView(begin() + m_pos, m_end - m_pos));
    if (m_endedAtNul)
        return search.found() || m_restHeldClosingTags;
    // The hidden last byte is fed last, so a rest ending in "</data" plus '>' is found.
    if (m_atEnd) {
        search.feed(QByteArrayView(&m_endch, 1));
        return search.found();
    }
    // Not at the end yet: the rest of the source is read and searched, which also completes
    // m_length.
    m_length = m_windowOffset + m_end;
    QByteArray piece;
    while (m_source.read(piece, m_pieceBytes) > 0) {
        search.feed(piece);
        m_length += piece.size();
        piece.clear();
    }
    return search.found();
}
