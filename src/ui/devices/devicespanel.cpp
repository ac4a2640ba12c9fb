/*
 * Shows per-device bus statistics in a sortable table, plus a latency histogram and a timeout
 * count for the selected row. Incoming datagrams only feed m_statistics and set m_changed. A timer
 * calls refresh() every RefreshIntervalMs, which expires old data against m_now and rebuilds the
 * model only when something changed, so bursts of traffic cost one redraw. Editing the timeout
 * only emits timeoutChanged(). setTimeoutMs() is what replaces the statistics with the new timeout
 * and clears everything.
 */
#include "devicespanel.h"

#include "capture/datagrambatch.h"
#include "devicestablemodel.h"
#include "latencyhistogram.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

namespace {

constexpr int LargestTimeoutMs = 600000;

} // namespace

TDevicesPanel::TDevicesPanel(QWidget *parent)
    : QWidget(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_model(new TDevicesTableModel(this)), m_sorted(new QSortFilterProxyModel(this)),
      m_table(new QTableView(this)), m_timeout(new QSpinBox(this)),
      m_histogram(new TLatencyHistogram(this)), m_timeouts(new QLabel(this)),
      m_refresh(new QTimer(this))
{
    setObjectName(QStringLiteral("pDevices"));
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(TDevicesTableModel::SortRole);
    m_table->setObjectName(QStringLiteral("tvDevices"));
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    // Sorting goes through the proxy's SortRole, not the displayed text. Rows start ordered by
    // address.
    m_table->sortByColumn(TDevicesTableModel::AdrHex, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels of padding.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_histogram->setObjectName(QStringLiteral("hgLatency"));
    m_timeouts->setObjectName(QStringLiteral("lDeviceTimeouts"));

    auto *timeoutLabel = new QLabel(QStringLiteral("Časový limit odpovědi:"), this);
    timeoutLabel->setObjectName(QStringLiteral("lAnswerTimeout"));
    m_timeout->setObjectName(QStringLiteral("seAnswerTimeout"));
    // Accepts 1 ms up to 600000 ms (ten minutes). A timeout of 0 cannot be entered.
    m_timeout->setRange(1, LargestTimeoutMs);
    m_timeout->setSuffix(QStringLiteral(" ms"));
    m_timeout->setValue(int(m_statistics.timeoutMs()));
    auto *settings = new QHBoxLayout;
    settings->addWidget(timeoutLabel);
    settings->addWidget(m_timeout);
    settings->addStretch(1);
    settings->addWidget(m_timeouts);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_table, 3);
    layout->addLayout(settings);
    layout->addWidget(m_histogram, 1);

    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // index belongs to the proxy, but data() reads through to the source model, so sorting
        // does not change which address is emitted.
        emit addressChosen(quint8(index.data(TDevicesTableModel::AddressRole).toInt()));
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TDevicesPanel::showSelected);
    connect(m_timeout, &QSpinBox::editingFinished, this, [this] {
        // Nothing is emitted when the edit ends on the value the statistics already use.
        if (m_timeout->value() != m_statistics.timeoutMs())
            emit timeoutChanged(m_timeout->value());
    });
    m_refresh->setInterval(RefreshIntervalMs);
    connect(m_refresh, &QTimer::timeout, this, &TDevicesPanel::refresh);
    m_refresh->start();
    // Shown once at start, with no selection, so the histogram and timeout label begin empty.
    showSelected();
}

TDevicesPanel::~TDevicesPanel() = default;

void TDevicesPanel::append(const DatagramBatch &batch)
{
    for (const Datagram &datagram : batch)
        m_statistics.add(datagram);
    // An empty batch leaves the flag unchanged, and a pending change is never reset here.
    m_changed = m_changed || !batch.isEmpty();
}

void TDevicesPanel::append(const Datagram &datagram)
{
    m_statistics.add(datagram);
    m_changed = true;
}

void TDevicesPanel::clear()
{
    m_statistics.clear();
    m_model->clear();
    m_changed = true;
    showSelected();
}

qint64 TDevicesPanel::timeoutMs() const
{
    return m_statistics.timeoutMs();
}

void TDevicesPanel::setTimeoutMs(qint64 timeoutMs)
{
    // The new statistics start with no data, so every device gathered under the old timeout is
    // dropped. clear() then empties the model and the histogram.
    m_statistics = TBusStatistics(timeoutMs);
    m_timeout->setValue(int(timeoutMs));
    clear();
}

void TDevicesPanel::setClock(std::function<qint64()> now)
{
    m_now = std::move(now);
}

void TDevicesPanel::refresh()
{
    // expire() runs on every tick, even when m_changed is already set, so devices that aged out
    // are dropped on time.
    const bool expired = m_statistics.expire(m_now());
    if (!m_changed && !expired)
        return;
    // The flag is reset before rebuilding, so datagrams appended during the rebuild mark the next
    // tick.
    m_changed = false;
    m_model->refresh(m_statistics);
    showSelected();
}

std::optional<quint8> TDevicesPanel::selectedAddress() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // Single selection, so the first selected row is the only one.
    return quint8(rows.first().data(TDevicesTableModel::AddressRole).toInt());
}

void TDevicesPanel::showSelected()
{
    const std::optional<quint8> adr = selectedAddress();
    const DeviceStatistics *device = nullptr;
    for (const DeviceStatistics *candidate : m_statistics.devices()) {
        // Without a selection, or when the selected address has no statistics, device stays null
        // and the histogram and label are emptied.
        if (adr && candidate->adr == *adr)
            device = candidate;
    }
    m_histogram->setBuckets(device ? LatencyBuckets(device->latencyCounts)
                                   : std::vector<LatencyBucket>());
    m_timeouts->setText(device
                            ? GetText(Messages::DeviceTimeouts)
                                  .replace(QStringLiteral("%d"), QString::number(device->timeouts))
                            : QString());
}
