#pragma once

#include "capture/capture.h"
#include "capture/capturefilereader.h"
#include "capture/tarvelparser.h"

// A splitter whose datagrams go into a capture one batch per hand-over, the
// way the session's batches reach the window's capture. The splitter keeps
// nothing itself: the capture holds what was cut since the start or Clear().
class CapturingSplitter
{
public:
    // Hands the bytes over and returns the batch cut, already captured.
    DatagramBatch ProcessData(QByteArrayView data, Direction direction, bool force)
    {
        m_splitter.ProcessData(data, direction, force, m_cut);
        return keep(DatagramBatch::Origin::Live);
    }
    DatagramBatch ProcessData(QByteArrayView data, Direction direction, bool force, qint64 time)
    {
        m_splitter.ProcessData(data, direction, force, time, m_cut);
        return keep(DatagramBatch::Origin::Live);
    }

    // Opens a capture file as the program does: each of its datagrams is
    // handed over without force, so that the splitter cuts the bytes again.
    qsizetype Load(const TCaptureFileReader &reader,
                   const TCaptureFileReader::Progress &progress = {})
    {
        return reader.HandOver(
            [this](QByteArrayView data, Direction direction, qint64 time) {
                m_splitter.ProcessData(data, direction, false, time, m_cut);
                keep(DatagramBatch::Origin::Loaded);
            },
            progress);
    }

    // Empties the pending buffers and the capture.
    void Clear()
    {
        m_splitter.Clear();
        m_capture.Clear();
    }

    [[nodiscard]] TCapture &capture() { return m_capture; }
    [[nodiscard]] const TCapture &capture() const { return m_capture; }
    [[nodiscard]] const DatagramRange &datagrams() const { return m_capture.datagrams(); }
    [[nodiscard]] QByteArrayView pending(Direction direction) const
    {
        return m_splitter.pending(direction);
    }

private:
    DatagramBatch keep(DatagramBatch::Origin origin)
    {
        DatagramBatch batch = m_cut.take(origin);
        m_capture.Append(batch);
        return batch;
    }

    TTarvelParser m_splitter;
    DatagramBatchBuilder m_cut;
    TCapture m_capture;
};
