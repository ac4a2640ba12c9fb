/*
 * Checks the capture writer and reader against pcapng. Datagrams written by TCaptureFileWriter are
 * read back through TCaptureFileReader and compared as Stored values, the written bytes are
 * compared with blocks built by hand, and hand-built files stand in for files of other writers.
 * BlockMaker builds sections, interfaces and packets in either byte order, and tags() puts the
 * exported-PDU tags in front of a datagram's bytes. readBack keeps its reader alive after it
 * returns, so a test can still ask it for dropped bytes and notes.
 */
#include "capture/capturefilereader.h"
#include "capture/capturefilewriter.h"
#include "capture/datagram.h"
#include "capture/pcapngformat.h"
#include "core/apperror.h"
#include "core/utctime.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// A datagram as read back: everything a conversion must keep.
struct Stored
{
    Direction direction = Direction::Rx;
    QByteArray bytes;
    bool valid = true;
    qint64 time = Datagram::NoTime;

    friend bool operator==(const Stored &, const Stored &) = default;
};

char *toString(const Stored &stored)
{
    // Shows only the first 16 bytes in hex, so a failure on a datagram several pieces long still
    // prints a readable line.
    return QTest::toString(u"%1 %2 bytes %3 %4 %5"_s.arg(DirectionName(stored.direction))
                               .arg(stored.bytes.size())
                               .arg(QString::fromLatin1(stored.bytes.left(16).toHex()))
                               .arg(stored.valid ? u"valid"_s : u"invalid"_s)
                               .arg(stored.time));
}

using StoredList = QList<Stored>;

// Milliseconds, as the writer's microsecond timestamps in theFileForm are this value times 1000.
const qint64 T0 = 1'797'110'043'517;

// Every call writes the same capture.pcapng, so each call overwrites the file of the call before.
QString writePcapng(const QTemporaryDir &dir, const StoredList &datagrams)
{
    const QString path = dir.filePath(u"capture.pcapng"_s);
    TCaptureFileWriter writer(path, CaptureForm::Pcapng);
    for (const Stored &stored : datagrams)
        writer.append(Datagram{stored.direction, stored.bytes, stored.valid, stored.time});
    writer.commit();
    return path;
}

QString writeBytes(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(u"made.pcapng"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        qFatal("cannot write the test file");
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

StoredList readBack(const QString &path, const TCaptureFileReader **kept = nullptr)
{
    // Static, so the reader outlives the call; the pointer handed out through kept is good until
    // the next readBack replaces it.
    static std::unique_ptr<TCaptureFileReader> reader;
    reader = std::make_unique<TCaptureFileReader>(path);
    StoredList read;
    reader->HandOver([&read](CaptureFileBatch &&batch) {
        for (qsizetype i = 0; i < batch.size(); ++i)
            read.append(
                {batch.direction(i), batch.data(i).toByteArray(), batch.valid(i), batch.time(i)});
    });
    if (kept)
        *kept = reader.get();
    return read;
}

// Blocks as another program may write them, in either byte order.
class BlockMaker
{
public:
    explicit BlockMaker(bool bigEndian) : m_big(bigEndian) {}

    QByteArray section() const
    {
        // The byte-order magic in this maker's order, version 1.0, and an all-ones section length,
        // which pcapng takes as unknown.
        return block(0x0A0D0D0A, u32(0x1A2B3C4D) + u16(1) + u16(0) + QByteArray(8, char(0xFF)));
    }
    // `resolution` is the if_tsresol byte; -1 leaves it out (microseconds).
    QByteArray interface(quint16 linkType, int resolution = -1) const
    {
        // Link type, two reserved bytes and a snapshot length of zero. if_tsresol is option 9 with
        // one value byte padded to four, followed by a zero end-of-options word.
        QByteArray body = u16(linkType) + u16(0) + u32(0);
        if (resolution >= 0)
            body +=
                u16(9) + u16(1) + QByteArray(1, char(resolution)) + QByteArray(3, '\0') + u32(0);
        return block(1, body);
    }
    QByteArray packet(quint32 interfaceId, quint64 timestamp, const QByteArray &data,
                      const QByteArray &options = {}) const
    {
        // The 64-bit timestamp is split into a high and a low word, and the captured and original
        // lengths are both the data's size.
        QByteArray body = u32(interfaceId) + u32(quint32(timestamp >> 32)) +
                          u32(quint32(timestamp)) + u32(quint32(data.size())) +
                          u32(quint32(data.size())) + padded(data) + options;
        return block(6, body);
    }
    // An epb_flags option: code 2 with a four-byte value, followed by the end-of-options word.
    QByteArray flags(quint32 value) const { return u16(2) + u16(4) + u32(value) + u32(0); }
    QByteArray block(quint32 type, const QByteArray &body) const
    {
        // Counts the type, both length words and the padded body: a 5-byte body pads to 8, which
        // gives a 20-byte block.
        const auto length = quint32(12 + padded(body).size());
        return u32(type) + u32(length) + padded(body) + u32(length);
    }

private:
    static QByteArray padded(QByteArray bytes)
    {
        bytes.append(QByteArray((4 - bytes.size() % 4) % 4, '\0'));
        return bytes;
    }
    QByteArray u16(quint16 value) const
    {
        QByteArray bytes(2, '\0');
        m_big ? qToBigEndian(value, bytes.data()) : qToLittleEndian(value, bytes.data());
        return bytes;
    }
    QByteArray u32(quint32 value) const
    {
        QByteArray bytes(4, '\0');
        m_big ? qToBigEndian(value, bytes.data()) : qToLittleEndian(value, bytes.data());
        return bytes;
    }

    bool m_big;
};

// Exported-PDU tags as Wireshark writes them, before a datagram's bytes.
QByteArray tags(int direction)
{
    // An 8-byte tag holding "tarvel". A direction of 1 or 0 adds a 4-byte tag with that value, and
    // the tests pair 1 with received and 0 with sent; -1 leaves it out. Four zero bytes end the
    // list.
    QByteArray bytes = QByteArray::fromHex("000c0008") + "tarvel" + QByteArray(2, '\0');
    if (direction >= 0)
        bytes += QByteArray::fromHex("00230004") +
                 QByteArray::fromHex(direction ? "00000001" : "00000000");
    return bytes + QByteArray::fromHex("00000000");
}

} // namespace

class TestPcapng : public QObject
{
    Q_OBJECT

private slots:
    // What a conversion keeps, pcapng there and back: direction, bytes,
    // validity, and the time where there was one; long datagrams go in
    // pieces and come back whole.
    void roundTrip_data()
    {
        QTest::addColumn<StoredList>("datagrams");
        const QByteArray frame = QByteArray::fromHex("2A610008010223AA0D");
        // Lengths of exactly one piece, one byte more, and several pieces with a remainder cover
        // each way a datagram can split.
        const qsizetype piece = PcapngPieceBytes();
        QTest::newRow("directions, validity, times")
            << StoredList{{Direction::Tx, frame, false, T0},
                          {Direction::Rx, "hello\r", true, T0 + 37},
                          {Direction::Rx, "+023.5C\r", true, T0 + 1000}};
        QTest::newRow("no time, first and later")
            << StoredList{{Direction::Rx, "a\r", true, Datagram::NoTime},
                          {Direction::Tx, "b\r", true, T0},
                          {Direction::Rx, "c\r", false, Datagram::NoTime}};
        QTest::newRow("empty and odd lengths")
            << StoredList{{Direction::Rx, QByteArray(), true, T0},
                          {Direction::Tx, "x", true, T0},
                          {Direction::Rx, "xyz", true, T0}};
        QTest::newRow("long datagrams in pieces")
            << StoredList{{Direction::Rx, QByteArray(piece, 'a'), true, T0},
                          {Direction::Tx, QByteArray(piece + 1, 'b'), false, T0 + 1},
                          {Direction::Rx, QByteArray(3 * piece + 5, 'c'), true, Datagram::NoTime},
                          {Direction::Rx, "after\r", true, T0 + 2}};
    }
    void roundTrip()
    {
        QFETCH(StoredList, datagrams);
        QTemporaryDir dir;
        QCOMPARE(readBack(writePcapng(dir, datagrams)), datagrams);
    }

    // The form other tools rely on, byte for byte: the section, the
    // upper-PDU interface, and a packet's tags, flags and comment.
    void theFileForm()
    {
        QTemporaryDir dir;
        const QByteArray bytes = fileBytes(writePcapng(
            dir, {{Direction::Rx, "AB", true, T0}, {Direction::Tx, "C", false, Datagram::NoTime}}));
        const BlockMaker le(false);
        // The writer's file is little-endian: one section and one interface of link type 252 with
        // no resolution option, so its times are in microseconds.
        const QByteArray head = le.section() + le.interface(252);
        QCOMPARE(bytes.left(head.size()).toHex(), head.toHex());

        const auto micros = quint64(T0) * 1000;
        const QByteArray received = le.packet(0, micros, tags(1) + "AB", le.flags(1));
        QCOMPARE(bytes.mid(head.size(), received.size()).toHex(), received.toHex());
        // Without a time: the time before it, and the comment that says so;
        // invalid: the CRC error flag.
        const QByteArray comment =
            QByteArray::fromHex("01000700") + "no time" + QByteArray(1, '\0');
        // The timeless datagram repeats the previous time and carries a comment option (code 1,
        // length 7, "no time", one padding byte). Its flags add the CRC error bit to sent.
        const QByteArray sent = le.packet(0, micros, tags(0) + "C", comment + le.flags(0x01000002));
        QCOMPARE(bytes.mid(head.size() + received.size()).toHex(), sent.toHex());
    }

    // Files of other writers: either byte order, other timestamp
    // resolutions, a direction from the flags alone, sections one after
    // the other; other blocks and link types are skipped and noted.
    void filesOfOtherWriters()
    {
        const BlockMaker be(true);
        const BlockMaker le(false);
        // The big-endian section has interface 0 of link type 1, and its packet is skipped, and
        // interface 1 with resolution 9, which is nanoseconds, hence T0 times a million. "out" has
        // no direction tag, so flags value 2 makes it sent. The little-endian section numbers its
        // interfaces afresh: its interface 0 has resolution 0x80|10, which is 2^-10 s, so
        // 1'797'110'044*1024 units are that many seconds. Interface 7 does not exist there.
        const QByteArray file =
            be.section() + be.interface(1) + be.interface(252, 9) + be.packet(0, 5, "ethernet") +
            be.block(5, QByteArray(8, '\0')) +
            be.packet(1, quint64(T0) * 1'000'000, tags(-1) + "out", be.flags(2)) +
            be.packet(1, quint64(T0 + 1) * 1'000'000, tags(1) + "in") + le.section() +
            le.interface(252, 0x80 | 10) +
            le.packet(0, quint64(1'797'110'044) * 1024, tags(0) + "sent", le.flags(0x01000000)) +
            le.packet(7, 0, "no such interface");
        QTemporaryDir dir;
        const TCaptureFileReader *reader = nullptr;
        QCOMPARE(readBack(writeBytes(dir, file), &reader),
                 (StoredList{{Direction::Tx, "out", true, T0},
                             {Direction::Rx, "in", true, T0 + 1},
                             {Direction::Tx, "sent", false, 1'797'110'044'000}}));
        // Skipped blocks and packets are noted but are not counted as dropped bytes.
        QCOMPARE(reader->droppedBytes(), 0);
        QCOMPARE(reader->notes(), (QStringList{u"Skipped 1 block(s) of type 0x00000005."_s,
                                               u"Skipped 1 packet(s) of link type 1."_s,
                                               u"Skipped 1 damaged packet(s)."_s}));
    }

    // A recording cut short (a kill, a full disk, a power loss) keeps its
    // whole blocks; the rest is left out and counted.
    void aDamagedTailIsDroppedAndCounted_data()
    {
        // Of the last datagram's block, the bytes kept (-1: all of them);
        // then the bytes after.
        QTest::addColumn<int>("kept");
        QTest::addColumn<QByteArray>("appended");
        QTest::newRow("in the last block") << 30 << QByteArray();
        QTest::newRow("in its length") << 6 << QByteArray();
        QTest::newRow("all but its trailing length") << -4 << QByteArray();
        QTest::newRow("zeros after the end") << -1 << QByteArray(4096, '\0');
        QTest::newRow("half a block header") << -1 << QByteArray::fromHex("060000");
        // 0xffff0000 read little-endian is 65535, more than the bytes that are left. The next
        // row's 5 is below a block's 12-byte minimum.
        QTest::newRow("a length past the end") << -1 << QByteArray::fromHex("06000000ffff0000");
        QTest::newRow("a length that is no length")
            << -1 << QByteArray::fromHex("0600000005000000");
    }
    void aDamagedTailIsDroppedAndCounted()
    {
        QFETCH(int, kept);
        QFETCH(QByteArray, appended);
        QTemporaryDir dir;
        const StoredList written{{Direction::Rx, "one\r", true, T0},
                                 {Direction::Tx, "two\r", true, T0 + 1},
                                 {Direction::Rx, "three\r", true, T0 + 2}};
        // The size of the file holding only the first two datagrams, which is where the third
        // one's block starts.
        const qsizetype beforeLast = fileBytes(writePcapng(dir, written.first(2))).size();
        QByteArray bytes = fileBytes(writePcapng(dir, written));
        // kept of 0 or more cuts the last block after that many bytes, below -1 chops that many
        // bytes off the end, and -1 leaves the file whole.
        if (kept >= 0)
            bytes.truncate(beforeLast + kept);
        else if (kept < -1)
            bytes.chop(-kept);
        // The end of the last whole block. With kept of -1 that is the full written file, and
        // otherwise the file cut after two datagrams.
        const qsizetype whole = kept == -1 ? bytes.size() : beforeLast;
        bytes += appended;
        const TCaptureFileReader *reader = nullptr;
        QCOMPARE(readBack(writeBytes(dir, bytes), &reader), written.first(kept == -1 ? 3 : 2));
        // Everything after the last whole block counts, appended bytes included: "half a block
        // header" gives 3.
        QCOMPARE(reader->droppedBytes(), bytes.size() - whole);
    }

    // An unreadable file names itself and the reason.
    void aFileThatCannotBeReadIsAnError()
    {
        try {
            // The constructor must throw, so reaching QFAIL means a missing file was accepted.
            TCaptureFileReader reader(u"/nonexistent/capture.pcapng"_s);
            QFAIL("an unreadable file opened");
        } catch (const AppError &error) {
            QVERIFY2(error.message().contains(u"/nonexistent/capture.pcapng"_s),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestPcapng)
#include "tst_pcapng.moc"
