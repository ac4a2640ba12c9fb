#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class TChunkDelivery;
class TChunkQueue;
class TSerialPort;
class TSerialReader;

// Reads a serial port on a thread of its own from the moment it opens (see
// TSerialReader), so that a fast device's small system buffer is emptied in
// time however busy this thread is, and hands the bytes over here as the
// TCP client does (see TChunkDelivery). Up to QueueLimit bytes wait (or as
// many as asked for); beyond that, and while held, the reader leaves the
// bytes in the system, where the line's flow control, if any, holds the
// device back.
class TSerialDelivery : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t QueueLimit = std::size_t(64) * 1024 * 1024;

    // The port is read by this object from now on: it reports neither data
    // nor a vanished device itself. Up to `queueLimit` bytes wait.
    explicit TSerialDelivery(TSerialPort &port, QObject *parent = nullptr,
                             std::size_t queueLimit = QueueLimit);
    ~TSerialDelivery() override;

    void hold(bool held);
    // Bytes read off the device and not handed over yet.
    [[nodiscard]] std::size_t queuedBytes() const;
    // Bytes read off the device since it was opened, whether handed over
    // yet or not. Safe to call from any thread.
    [[nodiscard]] quint64 bytesRead() const;

signals:
    void bytesArrived(const QByteArray &bytes, qint64 time);
    // The device ended (unplugged, the other end of a pseudo-terminal
    // closed, a read error); every byte it sent before was handed over.
    void deviceEnded();

private:
    void startReading();
    void stopReading();
    void readerEnded(quint64 generation);

    TSerialPort &m_port;
    std::shared_ptr<TChunkQueue> m_queue;
    TChunkDelivery *m_delivery;
    // Counts openings, so that the end of an earlier one is not taken for
    // the current one's.
    quint64 m_generation = 0;
    // Last, so that it stops before the members it uses go.
    std::unique_ptr<TSerialReader> m_reader;
};
