#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

// Where each row of the log view starts and ends, counted in 16-pixel lines
// from the top of the log, so that finding the row at a line is a binary
// search. Rows come in chunks of 256 that keep the line of their first row
// and the height of their lowest: a chunk whose rows are all that high (most
// are one line) keeps nothing more. Otherwise each row gets a running sum of
// the lines its chunk's rows have beyond that height, in as few bytes as the
// chunk's largest sum needs.
class LogRowLines
{
public:
    [[nodiscard]] quint64 size() const { return m_size; }
    [[nodiscard]] bool isEmpty() const { return m_size == 0; }
    [[nodiscard]] quint64 totalLines() const { return m_totalLines; }

    // First line of a row, and the line after its last.
    [[nodiscard]] quint64 firstLine(quint64 row) const { return row ? endOf(row - 1) : 0; }
    [[nodiscard]] quint64 endLine(quint64 row) const { return endOf(row); }
    [[nodiscard]] quint64 lineCount(quint64 row) const { return endLine(row) - firstLine(row); }

    // The row that covers a line, or size() for a line below the last row.
    [[nodiscard]] quint64 rowAtLine(quint64 line) const;

    void append(quint64 lines)
    {
        // Most rows are as high as the rows before them in their chunk.
        if (m_size % ChunkSize != 0 && m_chunks.back().width == 0 &&
            m_chunks.back().rowLines == lines) {
            m_totalLines += lines;
            ++m_size;
            return;
        }
        appendToSums(lines);
    }
    void clear();

    // Measures every row again, in one pass.
    template <typename LinesOfRow>
    void remeasure(LinesOfRow linesOfRow)
    {
        const quint64 rows = m_size;
        forgetRows();
        for (quint64 row = 0; row < rows; ++row)
            append(linesOfRow(row));
    }

    // Bytes held for the rows.
    [[nodiscard]] std::size_t memoryUsage() const;

private:
    static constexpr quint64 ChunkSize = 256;

    struct Chunk
    {
        quint64 firstLine = 0;
        // The height of the chunk's lowest row.
        quint64 rowLines = 0;
        // Per row, the lines beyond rowLines of it and the rows before it in
        // the chunk, `width` bytes each; none while every row has rowLines.
        std::unique_ptr<quint8[]> sums;
        unsigned width = 0;
    };

    [[nodiscard]] quint64 endOf(quint64 row) const
    {
        const Chunk &chunk = m_chunks[row / ChunkSize];
        const quint64 i = row % ChunkSize;
        return chunk.firstLine + (i + 1) * chunk.rowLines + sumAt(chunk, i);
    }
    [[nodiscard]] static quint64 sumAt(const Chunk &chunk, quint64 i);
    static void setSum(Chunk &chunk, quint64 i, quint64 sum);
    void appendToSums(quint64 lines);
    void repack(Chunk &chunk, quint64 rows, quint64 rowLines, quint64 largestSum);
    void forgetRows();

    std::vector<Chunk> m_chunks;
    quint64 m_size = 0;
    quint64 m_totalLines = 0;
    std::size_t m_sumBytes = 0;
};
