#pragma once

#include "datagramfilterindex.h"

#include <QByteArray>
#include <QStringView>

#include <optional>
#include <vector>

// How the text of the find bar stands for bytes.
enum class SearchNotation
{
    // One byte per character, through the program's code page.
    Characters,
    // Hexadecimal pairs, blanks anywhere between them: "2A 61", "2a61".
    Hex,
    // The brace notation of the send line: "{$2A,97}".
    Brace
};

// Finds the datagrams holding a run of bytes among the shown rows. A
// datagram's bytes are searched whole, so a match may run over any number of
// the lines the log wraps the row into.
class DatagramSearcher
{
public:
    struct Hit
    {
        quint64 position = 0;
        // The search went past the last (or first) shown row to get there.
        bool wrapped = false;

        friend bool operator==(const Hit &, const Hit &) = default;
    };

    explicit DatagramSearcher(QByteArray pattern = {}) : m_pattern(std::move(pattern)) {}

    // The bytes a find text stands for; nothing when the text is not
    // written in the notation (or stands for no bytes).
    [[nodiscard]] static std::optional<QByteArray> patternFrom(QStringView text,
                                                               SearchNotation notation);

    [[nodiscard]] const QByteArray &pattern() const { return m_pattern; }
    [[nodiscard]] bool isEmpty() const { return m_pattern.isEmpty(); }
    [[nodiscard]] bool holds(QByteArrayView data) const;
    // Where the pattern starts in the bytes, each match after the previous
    // one's end.
    [[nodiscard]] std::vector<qsizetype> occurrences(QByteArrayView data) const;

    // The next shown row after `from` (before it when going backwards)
    // whose datagram holds the pattern, going round past the end; without
    // `from` the search starts at the first (last) shown row.
    [[nodiscard]] std::optional<Hit> find(const DatagramFilterIndex &rows,
                                          std::optional<quint64> from, bool forward) const;

private:
    [[nodiscard]] std::optional<quint64> scan(const DatagramFilterIndex &rows, quint64 begin,
                                              quint64 end, bool forward) const;

    QByteArray m_pattern;
};
