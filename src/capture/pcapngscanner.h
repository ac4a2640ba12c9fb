#pragma once

#include "core/direction.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// Reads the datagrams of a pcapng file, a piece of the file at a time: the
// packets of exported-PDU interfaces, with their direction from the
// direction tag (else from `epb_flags`), their validity from the CRC error
// flag, their time, and the pieces of a long datagram joined again.
// Sections in either byte order are read. Blocks of other types and
// packets of other interfaces are skipped and counted in notes(). A block
// cut off at the end of the file, or one whose lengths make no sense, ends
// the reading there: droppedBytes() tells how many bytes were left out.
class PcapngScanner
{
public:
    enum class Step
    {
        // A datagram was read whole.
        Datagram,
        // A piece of the file was read.
        Read,
        // The file has ended.
        End
    };

    // The file begins as a pcapng file does.
    [[nodiscard]] static bool IsPcapng(const QString &fileName);

    // Opens the file; throws AppError with the reason when it cannot be read.
    explicit PcapngScanner(const QString &fileName);

    // Reads on to the next step; throws AppError when the file cannot be read.
    Step next();

    // The datagram read last.
    [[nodiscard]] QByteArrayView data() const { return m_ready.bytes; }
    [[nodiscard]] Direction direction() const { return m_ready.direction; }
    [[nodiscard]] bool valid() const { return m_ready.valid; }
    // Datagram::NoTime for one the file says has none.
    [[nodiscard]] qint64 time() const { return m_ready.time; }

    [[nodiscard]] qint64 fileSize() const { return m_size; }
    [[nodiscard]] qint64 bytesRead() const { return m_offset; }
    // At the end: the bytes of a damaged tail that were left out.
    [[nodiscard]] qint64 droppedBytes() const { return m_dropped; }
    // At the end: what was skipped, one line for each kind.
    [[nodiscard]] QStringList notes() const;

private:
    struct Interface
    {
        quint16 linkType = 0;
        // The timestamp's units per second, as a power of 10 or of 2.
        quint8 resolution = 6;
        bool binaryResolution = false;
    };
    struct Pending
    {
        QByteArray bytes;
        Direction direction = Direction::Rx;
        bool valid = true;
        qint64 time = 0;
        bool present = false;
    };

    // Makes `bytes` more bytes of the file available from m_at; false when
    // the file ends first.
    bool fill(qsizetype bytes);
    // Reads the block at m_at, whose whole length is in the window.
    void readBlock(quint32 type, QByteArrayView body);
    void readSection(QByteArrayView body);
    void readInterface(QByteArrayView body);
    void readPacket(QByteArrayView body);
    void takePiece(QByteArrayView packet, QByteArrayView options, const Interface &interface,
                   quint64 timestamp);
    [[nodiscard]] qint64 milliseconds(quint64 timestamp, const Interface &interface) const;
    void dropRest();
    [[nodiscard]] quint16 u16(const char *at) const;
    [[nodiscard]] quint32 u32(const char *at) const;

    QFile m_file;
    qint64 m_size = 0;
    // The window: file bytes from m_windowOffset; m_at is the next block.
    QByteArray m_window;
    qint64 m_windowOffset = 0;
    qsizetype m_at = 0;
    qint64 m_offset = 0;
    bool m_swapped = false;
    // The last fill() read from the file.
    bool m_readPiece = false;
    bool m_ended = false;
    qint64 m_dropped = 0;
    QList<Interface> m_interfaces;
    // A datagram is handed over once the block after it shows it whole.
    Pending m_pending;
    Pending m_ready;
    QMap<quint32, qint64> m_skippedBlocks;
    QMap<quint32, qint64> m_skippedLinkTypes;
    qint64 m_damagedPackets = 0;
};
