#pragma once

#include "captureencoder.h"
#include "capturefilewriter.h"
#include "datagrambatch.h"
#include "datagramstore.h"

#include <QObject>

#include <memory>
#include <vector>

// The captured datagrams of a window: every batch it is given is appended to
// a store shared with the log, so that each datagram's bytes are kept once.
// "Save data" writes what was captured since the start, the last Clear() or
// the last Restart(); the log keeps a range of its own over the same store.
//
// While live datagrams are held (a capture file opens, or the capture is
// saved on another thread), live batches wait in order and are appended
// when the last hold ends: an opened file's datagrams come first, and the
// store does not change under a thread that reads it.
class TCapture : public QObject
{
    Q_OBJECT

public:
    explicit TCapture(QObject *parent = nullptr);

    [[nodiscard]] const std::shared_ptr<DatagramStore> &store() const
    {
        return m_datagrams.store();
    }
    // The datagrams captured since the start, Clear() or Restart().
    [[nodiscard]] const DatagramRange &datagrams() const { return m_datagrams; }

    // Appends the batch's datagrams, then tells appended(); a live batch
    // waits while live datagrams are held.
    void Append(const DatagramBatch &batch);
    // Holds live batches back until as many ReleaseLive() calls; holds nest.
    void HoldLive() { ++m_liveHolds; }
    void ReleaseLive();
    [[nodiscard]] bool isHoldingLive() const { return m_liveHolds > 0; }
    // Lets the captured datagrams go, the held ones too.
    void Clear();
    // Clears, keeping the datagrams until ForgetClear() or the next clear,
    // so that UndoClear() brings them back before those captured since.
    void ClearUndoably();
    void UndoClear();
    void ForgetClear() { m_cleared.reset(); }
    // Captures afresh from here on; the datagrams before stay in the store
    // for as long as another range (the log's) holds them.
    void Restart() { m_datagrams.clear(); }

    // Writes the captured datagrams as a capture file of the form its name
    // asks for (see CaptureFormOf), atomically. Throws
    // AppError when the file cannot be written.
    // Followed and stoppable: false when it was stopped. Live datagrams must
    // be held, and Clear() not called, while it runs on another thread.
    bool SaveToFile(const QString &fileName, const CaptureWriteProgress &progress = {}) const;
    // In the form given, whatever the file's name.
    bool SaveToFile(const QString &fileName, CaptureForm form,
                    const CaptureWriteProgress &progress = {}) const;

signals:
    // Datagrams were appended to the store.
    void appended();

private:
    void appendNow(const DatagramBatch &batch);

    std::unique_ptr<DatagramRange> m_cleared;

    DatagramRange m_datagrams;
    int m_liveHolds = 0;
    std::vector<DatagramBatch> m_heldLive;
};
