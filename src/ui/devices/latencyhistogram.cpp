/*
 * Turns a device's map of latency to count into 1-2-5 logarithmic buckets and draws them as bars.
 * LatencyBuckets sums the counts per bucket upper bound through bucketUpper and puts negative
 * latencies in a separate bucket. It then walks every boundary from the lowest used to the
 * highest, so empty buckets show as gaps, and bucketLower recovers each lower bound.
 * TLatencyHistogram stores the result and paints one bar per bucket, scaled to the largest count,
 * with its lower bound below and its count above.
 */
#include "latencyhistogram.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

// The upper bound of the 1-2-5 bucket that holds a latency of 1 ms or more.
qint64 bucketUpper(qint64 latency)
{
    // Walks the boundaries 2, 5, 10, 20, 50, 100 ... and returns the first one above the latency:
    // 7 gives 10, 10 gives 20, 1 gives 2.
    qint64 decade = 1;
    for (;;) {
        for (const qint64 step : {2, 5, 10}) {
            if (latency < decade * step)
                return decade * step;
        }
        decade *= 10;
    }
}

qint64 bucketLower(qint64 upper)
{
    const qint64 lead = upper;
    qint64 decade = 1;
    // Finds the power of ten of the leading digit: for 50 that is decade 10 and step 5, so the
    // lower bound is 20; 20 gives 10 and 10 gives 5. Upper 1 would give 0 here, but LatencyBuckets
    // sets that lower bound itself.
    while (lead / decade >= 10)
        decade *= 10;
    const qint64 step = upper / decade;
    if (step == 1)
        return upper / 2;
    return step == 2 ? decade : decade * 2;
}

QString rangeText(const LatencyBucket &bucket)
{
    // The negative bucket has upper 0 and the sub-millisecond bucket has lower 0; any other bucket
    // is labelled with its lower bound only, e.g. "10" for 10 to 20.
    if (bucket.upper <= 0)
        return QStringLiteral("<0");
    if (bucket.lower == 0)
        return QStringLiteral("<1");
    return QString::number(bucket.lower);
}

} // namespace

std::vector<LatencyBucket> LatencyBuckets(const std::map<qint64, quint64> &latencyCounts)
{
    std::vector<LatencyBucket> buckets;
    if (latencyCounts.empty())
        return buckets;
    quint64 negative = 0;
    std::map<qint64, quint64> byUpper;
    for (const auto &[latency, count] : latencyCounts) {
        // Latencies below 0 go to one bucket, 0 goes to the bucket with upper bound 1, and the
        // rest are placed by bucketUpper.
        if (latency < 0)
            negative += count;
        else
            byUpper[latency < 1 ? 1 : bucketUpper(latency)] += count;
    }
    if (negative > 0)
        buckets.push_back({std::numeric_limits<qint64>::min(), 0, negative});
    if (byUpper.empty())
        return buckets;
    // Every bucket between the lowest and the highest, empty ones too, so
    // that the bars stand on an even scale.
    const qint64 highest = byUpper.rbegin()->first;
    // bucketUpper of a boundary is the next boundary, so this steps 1, 2, 5, 10, 20 ... For counts
    // {0: 3, 7: 1} the buckets are [0,1) 3, [1,2) 0, [2,5) 0 and [5,10) 1.
    for (qint64 upper = byUpper.begin()->first; upper <= highest; upper = bucketUpper(upper)) {
        const auto found = byUpper.find(upper);
        buckets.push_back({upper == 1 ? 0 : bucketLower(upper), upper,
                           found == byUpper.end() ? 0 : found->second});
    }
    return buckets;
}

TLatencyHistogram::TLatencyHistogram(QWidget *parent) : QWidget(parent) {}

void TLatencyHistogram::setBuckets(std::vector<LatencyBucket> buckets)
{
    // Unchanged buckets skip the repaint.
    if (buckets == m_buckets)
        return;
    m_buckets = std::move(buckets);
    update();
}

QSize TLatencyHistogram::sizeHint() const
{
    return {320, 110};
}

QSize TLatencyHistogram::minimumSizeHint() const
{
    return {120, 60};
}

void TLatencyHistogram::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_buckets.empty())
        return;
    const QFontMetrics metrics = fontMetrics();
    const int labelHeight = metrics.height();
    // The plot leaves a row of text height above for the counts and one below for the range
    // labels.
    const QRect plot = rect().adjusted(4, labelHeight + 2, -4, -labelHeight - 2);
    // Starts at 1 so that the scale never divides by zero.
    quint64 highest = 1;
    for (const LatencyBucket &bucket : m_buckets)
        highest = std::max(highest, bucket.count);
    const int count = int(m_buckets.size());
    const double slot = double(plot.width()) / count;
    painter.setPen(palette().color(QPalette::Text));
    for (int i = 0; i < count; ++i) {
        const LatencyBucket &bucket = m_buckets[std::size_t(i)];
        const int left = plot.left() + int(i * slot);
        // Two pixels less than the slot leave a gap between bars; a bar is never narrower than one
        // pixel.
        const int width = std::max(1, int(slot) - 2);
        // Bars scale to the largest count: a count of 3 with a highest of 6 on an 80-pixel plot is
        // 40 pixels high.
        const int height = int(double(plot.height()) * double(bucket.count) / double(highest));
        // The bar's last row is plot.bottom(), hence the +1.
        painter.fillRect(QRect(left, plot.bottom() - height + 1, width, height),
                         palette().color(QPalette::Highlight));
        const QRect below(left, plot.bottom() + 2, int(slot), labelHeight);
        painter.drawText(below, Qt::AlignLeft | Qt::AlignTop, rangeText(bucket));
        if (bucket.count > 0) {
            const QRect above(left, plot.bottom() - height - labelHeight, int(slot), labelHeight);
            painter.drawText(above, Qt::AlignHCenter | Qt::AlignBottom,
                             QString::number(bucket.count));
        }
    }
}
