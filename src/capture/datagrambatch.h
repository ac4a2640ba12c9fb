#pragma once

#include "datagram.h"

#include <QByteArray>
#include <QMetaType>

#include <memory>
#include <vector>

// The datagrams of one hand-over, as the session announces them: shared and
// immutable, so that every subscriber (the log's store, a recording, a view
// on another thread) reads the same bytes without copying them, and a copy
// of the batch costs one reference. The datagrams' views stay valid while
// any copy of the batch exists.
//
// Live datagrams passed through the link, were sent or injected; loaded ones
// come from an opened capture file and are not traffic of this run.
class DatagramBatch
{
public:
    enum class Origin : quint8
    {
        Live,
        Loaded
    };

    DatagramBatch() = default;

    [[nodiscard]] qsizetype size() const { return m_data ? qsizetype(m_data->items.size()) : 0; }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] Datagram at(qsizetype i) const;
    [[nodiscard]] Origin origin() const { return m_data ? m_data->origin : Origin::Live; }
    [[nodiscard]] bool isLive() const { return origin() == Origin::Live; }
    // The datagrams' bytes together.
    [[nodiscard]] qsizetype byteCount() const { return m_data ? m_data->bytes.size() : 0; }

    class const_iterator
    {
    public:
        using value_type = Datagram;
        using difference_type = qsizetype;

        const_iterator() = default;
        const_iterator(const DatagramBatch *batch, qsizetype i) : m_batch(batch), m_i(i) {}
        Datagram operator*() const { return m_batch->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_i;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }

    private:
        const DatagramBatch *m_batch = nullptr;
        qsizetype m_i = 0;
    };
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }

private:
    friend class DatagramBatchBuilder;

    struct Item
    {
        qint64 time;
        qsizetype offset;
        qsizetype length;
        Direction direction;
        bool valid;
    };
    struct Data
    {
        QByteArray bytes;
        std::vector<Item> items;
        Origin origin = Origin::Live;

        [[nodiscard]] Datagram at(qsizetype i) const;
    };

    explicit DatagramBatch(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    std::shared_ptr<const Data> m_data;
};

Q_DECLARE_METATYPE(DatagramBatch)

// Collects the datagrams the splitter cuts from a hand-over; take() turns
// them into a batch and leaves the builder empty. A builder that is only
// read and cleared (a reader that writes every datagram at once) keeps its
// buffers, so cutting allocates nothing once it has warmed up.
class DatagramBatchBuilder
{
public:
    DatagramBatchBuilder();

    void append(Direction direction, QByteArrayView bytes, bool valid, qint64 time);

    [[nodiscard]] qsizetype size() const { return qsizetype(m_data->items.size()); }
    [[nodiscard]] bool isEmpty() const { return m_data->items.empty(); }
    [[nodiscard]] Datagram at(qsizetype i) const;

    [[nodiscard]] DatagramBatch take(DatagramBatch::Origin origin = DatagramBatch::Origin::Live);
    void clear();

private:
    std::shared_ptr<DatagramBatch::Data> m_data;
};
