/*
 * Turns find-bar text into a byte pattern and looks for it in whole datagrams, one shown row at a
 * time through the filter index. find() scans from the row after (or before) the current one to
 * the edge of the list, then wraps round over the rest and reports whether it wrapped.
 */
#include "datagramsearcher.h"

#include "containsbytes.h"
#include "core/apperror.h"
#include "core/byteformat.h"
#include "core/bytenotation.h"
#include "core/codepage.h"

namespace {

std::optional<QByteArray> hexPattern(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            digits.append(c);
    // An odd digit count is refused before conversion, so "2A6" gives none while "2A 61" gives two
    // bytes; a ConversionError from HexToBytes also gives none.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    try {
        return HexToBytes(digits);
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

std::optional<QByteArray> nonEmpty(QByteArray bytes)
{
    // Empty bytes count as no pattern, so a blank find text yields none rather than a searcher
    // that matches nothing.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QByteArray> DatagramSearcher::patternFrom(QStringView text, SearchNotation notation)
{
    switch (notation) {
    case SearchNotation::Characters:
        return nonEmpty(CodePage::fromText(text));
    case SearchNotation::Hex:
        if (const std::optional<QByteArray> bytes = hexPattern(text))
            return nonEmpty(*bytes);
        return std::nullopt;
    case SearchNotation::Brace:
        return nonEmpty(TextToBytes(text));
    }
    return std::nullopt;
}

bool DatagramSearcher::holds(QByteArrayView data) const
{
    return !m_pattern.isEmpty() && ContainsBytes(data, m_pattern);
}

std::vector<qsizetype> DatagramSearcher::occurrences(QByteArrayView data) const
{
    std::vector<qsizetype> starts;
    if (m_pattern.isEmpty())
        return starts;
    // Each search starts after the previous match's end, so matches never overlap: pattern "AA" in
    // "AAAA" gives 0 and 2.
    for (qsizetype at = data.indexOf(m_pattern); at >= 0;
         at = data.indexOf(m_pattern, at + m_pattern.size()))
        starts.push_back(at);
    return starts;
}

std::optional<quint64> DatagramSearcher::scan(const DatagramFilterIndex &rows, quint64 begin,
                                              quint64 end, bool forward) const
{
    // Positions from begin up to end, from either end.
    for (quint64 i = 0; begin + i < end; ++i) {
        // Counting i from 0 keeps the backward position end - 1 - i from going below begin without
        // an unsigned wrap; begin >= end scans nothing.
        const quint64 position = forward ? begin + i : end - 1 - i;
        if (holds(rows.datagramAt(position).data))
            return position;
    }
    return std::nullopt;
}

std::optional<DatagramSearcher::Hit> DatagramSearcher::find(const DatagramFilterIndex &rows,
                                                            std::optional<quint64> from,
                                                            bool forward) const
{
    const quint64 size = rows.size();
    if (m_pattern.isEmpty() || size == 0)
        return std::nullopt;
    // With no current row, or one past the last, the whole list is scanned from its first (last)
    // row, and the hit is never marked as wrapped.
    if (!from || *from >= size) {
        if (const std::optional<quint64> found = scan(rows, 0, size, forward))
            return Hit{*found, false};
        return std::nullopt;
    }
    const quint64 start = *from;
    // Going forward from 5 among 10 rows scans 6 to 9 first, then 0 to 5 as wrapped, so a lone
    // match on the current row is found again with wrapped set.
    const std::optional<quint64> ahead =
        forward ? scan(rows, start + 1, size, true) : scan(rows, 0, start, false);
    if (ahead)
        return Hit{*ahead, false};
    const std::optional<quint64> round =
        forward ? scan(rows, 0, start + 1, true) : scan(rows, start, size, false);
    if (round)
        return Hit{*round, true};
    return std::nullopt;
}
