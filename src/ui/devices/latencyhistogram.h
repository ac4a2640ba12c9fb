#pragma once

#include <QWidget>

#include <map>
#include <vector>

// A bucket of latencies in milliseconds, lower bound included, upper bound
// excluded.
struct LatencyBucket
{
    qint64 lower = 0;
    qint64 upper = 0;
    quint64 count = 0;

    friend bool operator==(const LatencyBucket &, const LatencyBucket &) = default;
};

// The latencies in logarithmic buckets, 1-2-5 steps (below 1 ms, 1-2, 2-5,
// 5-10, 10-20 ...), from the lowest bucket that holds one to the highest;
// negative latencies (a clock set back) in one bucket below 0.
[[nodiscard]] std::vector<LatencyBucket>
LatencyBuckets(const std::map<qint64, quint64> &latencyCounts);

// Draws the buckets of one device's latencies as bars, each labelled with
// its range.
class TLatencyHistogram : public QWidget
{
    Q_OBJECT

public:
    explicit TLatencyHistogram(QWidget *parent = nullptr);

    void setBuckets(std::vector<LatencyBucket> buckets);
    [[nodiscard]] const std::vector<LatencyBucket> &buckets() const { return m_buckets; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<LatencyBucket> m_buckets;
};
