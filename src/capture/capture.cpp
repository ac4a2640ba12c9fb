/*
 * Feeds batches into a DatagramRange over a shared DatagramStore, holding live batches back in
 * order while HoldLive() calls are outstanding and appending them when the last ReleaseLive() ends
 * the hold. ClearUndoably() keeps a range over the old datagrams, so UndoClear() can reach the
 * current range's start back to them. Saving writes the current range.
 */
#include "capture.h"

#include "captureencoder.h"
#include "capturefilewriter.h"

TCapture::TCapture(QObject *parent)
    : QObject(parent), m_datagrams(std::make_shared<DatagramStore>())
{}

void TCapture::Append(const DatagramBatch &batch)
{
    if (batch.isEmpty())
        return;
    if (batch.isLive() && isHoldingLive())
        m_heldLive.push_back(batch);
    else
        appendNow(batch);
}

void TCapture::ReleaseLive()
{
    Q_ASSERT(m_liveHolds > 0);
    if (--m_liveHolds > 0)
        return;
    // The held batches are taken out before appending, so the vector is already empty while
    // appended() handlers run.
    const std::vector<DatagramBatch> held = std::exchange(m_heldLive, {});
    for (const DatagramBatch &batch : held)
        appendNow(batch);
}

void TCapture::appendNow(const DatagramBatch &batch)
{
    DatagramStore &store = *m_datagrams.store();
    for (const Datagram &datagram : batch)
        store.append(datagram.direction, datagram.data, datagram.valid, datagram.time);
    emit appended();
}

void TCapture::Clear()
{
    m_cleared.reset();
    m_heldLive.clear();
    m_datagrams.clear();
}

void TCapture::ClearUndoably()
{
    auto kept = m_datagrams.keeper();
    Clear();
    m_cleared = std::move(kept);
}

void TCapture::UndoClear()
{
    if (!m_cleared)
        return;
    m_datagrams.reachBack(m_cleared->begin());
    m_cleared.reset();
}

bool TCapture::SaveToFile(const QString &fileName, const CaptureWriteProgress &progress) const
{
    return SaveToFile(fileName, CaptureFormOf(fileName), progress);
}

bool TCapture::SaveToFile(const QString &fileName, CaptureForm form,
                          const CaptureWriteProgress &progress) const
{
    return WriteCaptureFile(fileName, form, m_datagrams, progress);
}
