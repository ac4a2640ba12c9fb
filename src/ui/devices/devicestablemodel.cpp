/*
 * Holds a snapshot of each device's counts in a vector kept in ascending address order and serves
 * it to Qt views. refresh merges the statistics into that vector with a binary search, inserting
 * rows for new addresses and overwriting known ones; rows are dropped only by clear. data reads
 * every cell through number, which yields a plain number, or an invalid QVariant when there is
 * nothing yet. That one value is handed out for sorting, formatted for display, or replaced by the
 * address under AddressRole. Column titles come from the translated text and are announced again
 * whenever a translation finishes.
 */
#include "devicestablemodel.h"

#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Two upper-case hex digits and an h, zero-padded: 10 gives "0Ah", 255 gives "FFh".
QString hexByte(quint8 value)
{
    return QStringLiteral("%1h").arg(QString::number(value, 16).toUpper().rightJustified(2, u'0'));
}

QString headerText(int section)
{
    // The titles come as one translated text with the names split by '|', in Column order; a
    // section past the last name gets an empty title.
    const QStringList names = GetText(Messages::DevicesColumns).split(u'|');
    return section < names.size() ? names.at(section) : QString();
}

} // namespace

TDevicesTableModel::TDevicesTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // After a language change the views are told to ask again for every column header, so the
    // titles follow the new translation.
    connect(&Language(), &TLanguage::translationFinished, this,
            [this] { emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1); });
}

void TDevicesTableModel::refresh(const TBusStatistics &statistics)
{
    for (const DeviceStatistics *device : statistics.devices()) {
        // The binary search keeps m_rows in ascending address order; at is either the row of this
        // address or the place where it belongs.
        const auto at =
            std::lower_bound(m_rows.begin(), m_rows.end(), device->adr,
                             [](const Row &row, quint8 adr) { return row.counts.adr < adr; });
        const int index = int(at - m_rows.begin());
        Row row{*device, device->latency()};
        // The histogram reads the counts from the statistics; the table
        // needs only the summary.
        row.counts.latencyCounts.clear();
        // Insertion is bracketed by beginInsertRows and endInsertRows so that views and proxies
        // keep their selection; addresses missing from the statistics keep their rows.
        if (at == m_rows.end() || at->counts.adr != device->adr) {
            beginInsertRows({}, index, index);
            m_rows.insert(at, std::move(row));
            endInsertRows();
        } else {
            *at = std::move(row);
        }
    }
    // One dataChanged over the whole table, since any existing row may have new counts.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void TDevicesTableModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int TDevicesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDevicesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDevicesTableModel::number(const Row &row, int column) const
{
    const DeviceStatistics &d = row.counts;
    // Picks one field of the summary through a member pointer; with no summary the cell is an
    // invalid QVariant.
    const auto latency = [&row](qint64 LatencySummary::*member) -> QVariant {
        return row.latency ? QVariant(qlonglong((*row.latency).*member)) : QVariant();
    };
    switch (column) {
    case AdrHex:
    case AdrDecimal:
        return int(d.adr);
    case Rx:
        return qulonglong(d.rx);
    case Tx:
        return qulonglong(d.tx);
    case Invalid:
        return qulonglong(d.invalid);
    case Requests:
        return qulonglong(d.requests);
    case Answered:
        return qulonglong(d.answered);
    case TimedOut:
        return qulonglong(d.timeouts);
    case Unsolicited:
        return qulonglong(d.unsolicited);
    case LatencyMin:
        return latency(&LatencySummary::min);
    case LatencyMedian:
        return latency(&LatencySummary::median);
    case LatencyP95:
        return latency(&LatencySummary::p95);
    case LatencyMax:
        return latency(&LatencySummary::max);
    case LastSeen:
        return d.lastSeen == Datagram::NoTime ? QVariant() : QVariant(qlonglong(d.lastSeen));
    case LastSig:
        return d.lastSig ? QVariant(int(*d.lastSig)) : QVariant();
    case LastInst:
        return d.lastInst ? QVariant(int(*d.lastInst)) : QVariant();
    default:
        return {};
    }
}

QVariant TDevicesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    const int column = index.column();
    if (role == AddressRole)
        return int(row.counts.adr);
    const QVariant value = number(row, column);
    // Missing values sort as -1, below every real count or address.
    if (role == SortRole)
        return value.isValid() ? value : QVariant(qlonglong(-1));
    if (role == Qt::TextAlignmentRole)
        return int((column == LastSeen ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Any cell with nothing yet (no latency, never seen, no SIG or INST) shows an em dash.
    if (!value.isValid())
        return QStringLiteral("—");
    switch (column) {
    case AdrHex:
    case LastSig:
    case LastInst:
        return hexByte(quint8(value.toInt()));
    case LastSeen:
        return QDateTime::fromMSecsSinceEpoch(value.toLongLong())
            .toLocalTime()
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        return value.toString();
    }
}

QVariant TDevicesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return headerText(section);
}
