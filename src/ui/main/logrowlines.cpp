/*
 * Keeps where each log row starts and ends, in lines, packed into chunks of ChunkSize rows. The
 * header's append handles a row as high as the rest of its chunk; any other row goes through
 * appendToSums, which first calls repack when the chunk's lowest height drops or its sums need
 * more bytes. endOf and rowAtLine read the same data: a chunk's first line, its lowest height and
 * an optional running sum per row. forgetRows empties the store but keeps the vector's capacity
 * for remeasure; clear also gives that memory back.
 */
#include "logrowlines.h"

#include <algorithm>
#include <cstring>

namespace {
// Bytes that hold a sum up to `largest`.
unsigned widthFor(quint64 largest)
{
    // Width 0 means the chunk gets no sums array at all, and sumAt then reads 0 for every row.
    if (largest == 0)
        return 0;
    if (largest <= 0xFF)
        return 1;
    if (largest <= 0xFFFF)
        return 2;
    if (largest <= 0xFFFF'FFFF)
        return 4;
    return 8;
}

template <typename Sum>
quint64 load(const quint8 *sums, quint64 i)
{
    Sum sum;
    // memcpy reads a sum that may not be aligned inside the byte buffer.
    std::memcpy(&sum, sums + i * sizeof(Sum), sizeof(Sum));
    return sum;
}

template <typename Sum>
void store(quint8 *sums, quint64 i, quint64 sum)
{
    // Cuts the sum to the chunk's width; appendToSums and repack pick that width so the sum fits.
    const auto narrow = Sum(sum);
    std::memcpy(sums + i * sizeof(Sum), &narrow, sizeof(Sum));
}
} // namespace

quint64 LogRowLines::sumAt(const Chunk &chunk, quint64 i)
{
    switch (chunk.width) {
    case 1:
        return chunk.sums[i];
    case 2:
        return load<quint16>(chunk.sums.get(), i);
    case 4:
        return load<quint32>(chunk.sums.get(), i);
    case 8:
        return load<quint64>(chunk.sums.get(), i);
    default:
        return 0;
    }
}

void LogRowLines::setSum(Chunk &chunk, quint64 i, quint64 sum)
{
    switch (chunk.width) {
    case 1:
        chunk.sums[i] = quint8(sum);
        break;
    case 2:
        store<quint16>(chunk.sums.get(), i, sum);
        break;
    case 4:
        store<quint32>(chunk.sums.get(), i, sum);
        break;
    case 8:
        store<quint64>(chunk.sums.get(), i, sum);
        break;
    default:
        break;
    }
}

quint64 LogRowLines::rowAtLine(quint64 line) const
{
    if (line >= m_totalLines)
        return m_size;
    // The last chunk that starts at or above the line ends below it.
    const auto after =
        std::upper_bound(m_chunks.begin() + 1, m_chunks.end(), line,
                         [](quint64 l, const Chunk &chunk) { return l < chunk.firstLine; });
    const auto chunkIndex = quint64(after - m_chunks.begin() - 1);
    const Chunk &chunk = m_chunks[chunkIndex];
    const quint64 firstRow = chunkIndex * ChunkSize;
    if (chunk.width == 0)
        return firstRow + (line - chunk.firstLine) / chunk.rowLines;
    // The first row of the chunk whose end lies below the line.
    quint64 low = 0;
    // The last chunk may hold fewer than ChunkSize rows, so the search stops at the rows it really
    // has.
    quint64 high = std::min(ChunkSize, m_size - firstRow);
    while (low < high) {
        const quint64 middle = low + (high - low) / 2;
        if (chunk.firstLine + (middle + 1) * chunk.rowLines + sumAt(chunk, middle) > line)
            high = middle;
        else
            low = middle + 1;
    }
    return firstRow + low;
}

void LogRowLines::appendToSums(quint64 lines)
{
    const quint64 i = m_size % ChunkSize;
    if (i == 0)
        m_chunks.push_back(Chunk{m_totalLines, lines, nullptr, 0});
    Chunk &chunk = m_chunks.back();
    const quint64 rowLines = std::min(chunk.rowLines, lines);
    // The row's end line less the chunk's first line and the lowest height of every row so far.
    // Example: rows of 2 and 2 lines, then a row of 1: rowLines becomes 1 and sum = 5 − 3·1 = 2.
    const quint64 sum = m_totalLines + lines - chunk.firstLine - (i + 1) * rowLines;
    // Sums only grow along a chunk, so the last one sets the width.
    if (rowLines != chunk.rowLines || widthFor(sum) > chunk.width)
        repack(chunk, i, rowLines, sum);
    setSum(chunk, i, sum);
    m_totalLines += lines;
    ++m_size;
}

// Gives the first `rows` rows of a chunk a new lowest height and sums wide
// enough for `largestSum`.
void LogRowLines::repack(Chunk &chunk, quint64 rows, quint64 rowLines, quint64 largestSum)
{
    const unsigned width = std::max(chunk.width, widthFor(largestSum));
    Chunk repacked{chunk.firstLine, rowLines, nullptr, width};
    if (width)
        repacked.sums = std::make_unique_for_overwrite<quint8[]>(ChunkSize * width);
    const quint64 lowered = chunk.rowLines - rowLines;
    for (quint64 i = 0; i < rows; ++i)
        setSum(repacked, i, sumAt(chunk, i) + (i + 1) * lowered);
    // Only width growth counts: each chunk holds ChunkSize·width bytes of sums.
    m_sumBytes += (width - chunk.width) * ChunkSize;
    chunk = std::move(repacked);
}

void LogRowLines::forgetRows()
{
    m_chunks.clear();
    m_size = 0;
    m_totalLines = 0;
    m_sumBytes = 0;
}

void LogRowLines::clear()
{
    forgetRows();
    m_chunks.shrink_to_fit();
}

std::size_t LogRowLines::memoryUsage() const
{
    return m_chunks.capacity() * sizeof(Chunk) + m_sumBytes;
}
