#include "capturefilereader.h"

#include "capturefilewriter.h"
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/utctime.h"
#include "datagram.h"

#include <QFile>

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

namespace {

// Comments and processing instructions are kept so that the node count
// covers every kind of child; whitespace between elements is layout only.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// The clock is read once per this many nodes.
constexpr qsizetype NodesPerClockCheck = 256;

// A recording killed halfway through an append ends after its last whole
// element without these. The root's tags are those the writer puts around
// the datagrams.
constexpr std::string_view DatagramEndTag = "</datagram>";
constexpr std::string_view RootStartTag = CaptureFileHead.substr(CaptureFileHead.rfind('<'));
constexpr std::string_view RootEndTag = CaptureFileTail.substr(0, CaptureFileTail.find('>') + 1);

QByteArrayView view(std::string_view text)
{
    return {text.data(), qsizetype(text.size())};
}

// The direction named exactly "Rx" or "Tx"; anything else is not one.
bool readDirection(const char *text, Direction &direction)
{
    if (std::strcmp(text, "Rx") == 0)
        direction = Direction::Rx;
    else if (std::strcmp(text, "Tx") == 0)
        direction = Direction::Tx;
    else
        return false;
    return true;
}

// Hex text counts in characters. The attribute is UTF-8: plain ASCII is read
// as it is, anything else as characters so that the pairs fall where they
// fall in the text and an error names the characters themselves.
QByteArray decodeHex(const char *text)
{
    const std::size_t length = std::strlen(text);
    unsigned char highBits = 0;
    for (std::size_t i = 0; i < length; ++i)
        highBits |= static_cast<unsigned char>(text[i]);
    if (highBits < 0x80)
        return HexToBytes(QByteArrayView(text, qsizetype(length)));
    return HexToBytes(QStringView(QString::fromUtf8(text, qsizetype(length))));
}

qint64 datagramTime(const pugi::xml_node &datagram)
{
    const std::optional<qint64> time = ParseUtcTime(datagram.attribute("time").value());
    return time ? *time : Datagram::NoTime;
}

} // namespace

TCaptureFileReader::TCaptureFileReader(const QString &fileName)
    : m_fileName(fileName), m_document(std::make_unique<pugi::xml_document>())
{
    m_bytes = readWhole();
    // Parsed in place: the document's texts point into m_bytes.
    const pugi::xml_parse_result result =
        m_document->load_buffer_inplace(m_bytes.data(), std::size_t(m_bytes.size()), ParseOptions);
    if (!result && !recoverDamagedTail())
        throw AppError(QStringLiteral("Cannot parse file \"%1\". %2 at offset %3.")
                           .arg(fileName, QString::fromUtf8(result.description()))
                           .arg(qint64(result.offset)));

    for (pugi::xml_node node = m_document->document_element().first_child(); node;
         node = node.next_sibling())
        ++m_nodeCount;
}

TCaptureFileReader::~TCaptureFileReader() = default;

QByteArray TCaptureFileReader::readWhole() const
{
    QFile file(m_fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, file.errorString()));
    return bytes;
}

bool TCaptureFileReader::recoverDamagedTail()
{
    // The failed parse changed the bytes in place: read them again. A
    // recording that goes on may have grown meanwhile; the tail is judged
    // on what is read now.
    m_bytes = readWhole();
    const qsizetype lastEnd = m_bytes.lastIndexOf(view(DatagramEndTag));
    const qsizetype rootStart = m_bytes.indexOf(view(RootStartTag));
    qsizetype keep = -1;
    if (lastEnd >= 0)
        keep = lastEnd + qsizetype(DatagramEndTag.size());
    else if (rootStart >= 0)
        keep = rootStart + qsizetype(RootStartTag.size());
    if (keep < 0)
        return false;
    m_document->reset();
    // A file whose root was closed was finished: it is malformed, not cut
    // off, unless a recording was caught in the middle of an append the
    // first time and has been completed since.
    if (m_bytes.indexOf(view(RootEndTag), keep) >= 0)
        return bool(m_document->load_buffer_inplace(m_bytes.data(), std::size_t(m_bytes.size()),
                                                    ParseOptions));
    const qsizetype size = m_bytes.size();
    m_bytes.truncate(keep);
    m_bytes.append(view(RootEndTag));
    if (!m_document->load_buffer_inplace(m_bytes.data(), std::size_t(m_bytes.size()), ParseOptions))
        return false;
    m_droppedBytes = size - keep;
    return true;
}

QByteArray TCaptureFileReader::datagramBytes(const pugi::xml_node &datagram, qsizetype number) const
{
    try {
        return decodeHex(datagram.attribute("data").value());
    } catch (const ConversionError &error) {
        throw ConversionError(QStringLiteral("File \"%1\", datagram %2: %3")
                                  .arg(m_fileName)
                                  .arg(number)
                                  .arg(error.message()));
    }
}

qsizetype TCaptureFileReader::HandOver(const Sink &sink, const Progress &progress,
                                       std::chrono::milliseconds interval) const
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextReport = Clock::now() + interval;
    qsizetype steps = 0;
    qsizetype datagramNumber = 0;
    qsizetype untilClockCheck = NodesPerClockCheck;

    for (pugi::xml_node node = m_document->document_element().first_child(); node;
         node = node.next_sibling()) {
        if (progress && --untilClockCheck == 0) {
            untilClockCheck = NodesPerClockCheck;
            if (const Clock::time_point now = Clock::now(); now >= nextReport) {
                progress(steps);
                nextReport = now + interval;
            }
        }
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "datagram") != 0)
            continue;
        ++datagramNumber;
        Direction direction;
        if (!readDirection(node.attribute("direction").value(), direction))
            continue;
        sink(datagramBytes(node, datagramNumber), direction, datagramTime(node));
        ++steps;
    }
    if (progress)
        progress(steps);
    return steps;
}
