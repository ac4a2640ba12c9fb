#include "capture.h"

#include "capturefilewriter.h"

TCapture::TCapture(QObject *parent)
    : QObject(parent), m_datagrams(std::make_shared<DatagramStore>())
{}

void TCapture::Append(const DatagramBatch &batch)
{
    if (batch.isEmpty())
        return;
    DatagramStore &store = *m_datagrams.store();
    for (const Datagram &datagram : batch)
        store.append(datagram.direction, datagram.data, datagram.valid, datagram.time);
    emit appended();
}

void TCapture::Clear()
{
    m_datagrams.clear();
}

void TCapture::SaveToFile(const QString &fileName) const
{
    WriteCaptureFile(fileName, m_datagrams);
}
