#pragma once

#include "datagrambatch.h"
#include "datagramstore.h"

#include <QObject>

#include <memory>

// The captured datagrams of a window: every batch it is given is appended to
// a store shared with the log, so that each datagram's bytes are kept once.
// "Save data" writes what was captured since the start, the last Clear() or
// the last Restart(); the log keeps a range of its own over the same store.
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

    // Appends the batch's datagrams, then tells appended().
    void Append(const DatagramBatch &batch);
    // Lets the captured datagrams go.
    void Clear();
    // Captures afresh from here on; the datagrams before stay in the store
    // for as long as another range (the log's) holds them.
    void Restart() { m_datagrams.clear(); }

    // Writes the captured datagrams as an XML data file, atomically. Throws
    // AppError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

signals:
    // Datagrams were appended to the store.
    void appended();

private:
    DatagramRange m_datagrams;
};
