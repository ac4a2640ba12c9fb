/*
 * Keeps all of a batch's datagrams in one byte buffer, with one item per datagram giving its
 * offset and length in that buffer; at() slices the buffer back into a view.
 */
#include "datagrambatch.h"

Datagram DatagramBatch::Data::at(qsizetype i) const
{
    const Item &item = items[std::size_t(i)];
    return Datagram{item.direction, QByteArrayView(bytes).sliced(item.offset, item.length),
                    item.valid, item.time};
}

Datagram DatagramBatch::at(qsizetype i) const
{
    return m_data->at(i);
}

DatagramBatchBuilder::DatagramBatchBuilder() : m_data(std::make_shared<DatagramBatch::Data>()) {}

void DatagramBatchBuilder::append(Direction direction, QByteArrayView bytes, bool valid,
                                  qint64 time)
{
    const qsizetype offset = m_data->bytes.size();
    m_data->bytes.append(bytes);
    m_data->items.push_back({time, offset, bytes.size(), direction, valid});
}

Datagram DatagramBatchBuilder::at(qsizetype i) const
{
    return m_data->at(i);
}

DatagramBatch DatagramBatchBuilder::take(DatagramBatch::Origin origin)
{
    m_data->origin = origin;
    // The batch takes the filled data and the builder goes on with fresh data, so later appends
    // never touch the batch's bytes.
    DatagramBatch batch(std::exchange(m_data, std::make_shared<DatagramBatch::Data>()));
    return batch;
}

void DatagramBatchBuilder::clear()
{
    m_data->bytes.resize(0);
    m_data->items.clear();
}
