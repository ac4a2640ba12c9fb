/*
 * Collects timed datagrams into one point list per series and hands those lists to a TPlotWidget
 * for drawing. A received datagram that ThermometerValue can read goes to the first list and to no
 * other list. Any other datagram is offered to each field series, and a series that yields a value
 * gets the point in list i + 1. m_points always holds one more list than m_fieldSeries;
 * setFieldSeries, addSeriesAsked and removeSeriesAsked keep that count, and then showSeries
 * rebuilds the widget's series, which point into m_points. Appending only sets m_changed, and a
 * timer turns that flag into a redraw, so a burst of datagrams costs a single redraw.
 */
#include "plotwindow.h"

#include "capture/datagrambatch.h"
#include "capture/datagramkind.h"
#include "core/apperror.h"
#include "core/utctime.h"
#include "plotseriesdialog.h"
#include "plotwidget.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>

#include <algorithm>
#include <tuple>

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line break.
QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n'))
        return bytes;
    // Each quote is doubled before the field is wrapped in quotes, so a"b,c becomes "a""b,c".
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

// A 12×12 square filled with the colour, used as the icon of a series in the list.
QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The thermometer series has a fixed colour, and the list swatch and the plot both use it.
QColor thermometerColour()
{
    return {0xd6, 0x27, 0x28};
}

} // namespace

// m_points starts with one list, so the thermometer's list exists before any field series and
// front() is always valid.
TfPlot::TfPlot(QWidget *parent)
    : QWidget(parent, Qt::Window), m_points(1), m_plot(new TPlotWidget(this)),
      lwSeries(named(new QListWidget(this), "lwSeries")),
      bPause(named(new QToolButton(this), "bPause")),
      cbAutoscale(named(new QCheckBox(QStringLiteral("Automatické měřítko"), this), "cbAutoscale"))
{
    setObjectName(QStringLiteral("fPlot"));
    setWindowTitle(QStringLiteral("Graf"));
    resize(800, 420);
    bPause->setText(QStringLiteral("Pozastavit"));
    bPause->setCheckable(true);
    bPause->setShortcut(Qt::Key_Pause);
    cbAutoscale->setChecked(true);
    auto *bAddSeries = named(new QPushButton(QStringLiteral("Přidat řadu…"), this), "bAddSeries");
    auto *bRemoveSeries =
        named(new QPushButton(QStringLiteral("Odebrat řadu"), this), "bRemoveSeries");
    auto *bExport = named(new QToolButton(this), "bExport");
    bExport->setText(QStringLiteral("Exportovat CSV"));
    bExport->setPopupMode(QToolButton::InstantPopup);
    auto *exportMenu = named(new QMenu(bExport), "pmExport");
    auto *aExportVisible =
        named(exportMenu->addAction(QStringLiteral("Zobrazené body…")), "aExportVisible");
    auto *aExportAll = named(exportMenu->addAction(QStringLiteral("Všechny body…")), "aExportAll");
    bExport->setMenu(exportMenu);

    auto *tools = new QHBoxLayout;
    for (QWidget *tool :
         std::initializer_list<QWidget *>{bPause, cbAutoscale, bAddSeries, bRemoveSeries, bExport})
        tools->addWidget(tool);
    tools->addStretch(1);
    lwSeries->setMaximumWidth(180);
    auto *body = new QHBoxLayout;
    body->addWidget(lwSeries);
    body->addWidget(m_plot, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(body, 1);

    // The widget can pause itself, and pausedChanged keeps the button in step. setChecked with an
    // unchanged state emits no toggled signal, so the two connections do not loop.
    connect(bPause, &QToolButton::toggled, m_plot, &TPlotWidget::setPaused);
    connect(m_plot, &TPlotWidget::pausedChanged, bPause, &QToolButton::setChecked);
    connect(cbAutoscale, &QCheckBox::toggled, m_plot, &TPlotWidget::setAutoscale);
    connect(bAddSeries, &QPushButton::clicked, this, &TfPlot::addSeriesAsked);
    connect(bRemoveSeries, &QPushButton::clicked, this, &TfPlot::removeSeriesAsked);
    connect(aExportVisible, &QAction::triggered, this, [this] { exportAsked(true); });
    connect(aExportAll, &QAction::triggered, this, [this] { exportAsked(false); });
    // After a retranslation, showSeries runs again and picks up the translated thermometer name
    // from GetText.
    connect(&Language(), &TLanguage::translationFinished, this, &TfPlot::showSeries);
    m_redraw.setInterval(RedrawIntervalMs);
    // The widget is redrawn only if a point arrived since the last tick, so there are at most 1000
    // / 100 = 10 redraws a second.
    connect(&m_redraw, &QTimer::timeout, this, [this] {
        if (m_changed) {
            m_changed = false;
            m_plot->pointsChanged();
        }
    });
    m_redraw.start();
    showSeries();
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfPlot::append(const DatagramBatch &batch)
{
    for (const Datagram &datagram : batch)
        append(datagram);
}

void TfPlot::append(const Datagram &datagram)
{
    // Points are keyed by time, so a datagram without a time is dropped.
    if (!datagram.hasTime())
        return;
    // A received datagram that reads as a thermometer value is consumed here, and the return means
    // the field series never see it.
    if (datagram.direction == Direction::Rx) {
        if (const std::optional<double> reading = ThermometerValue(datagram.data)) {
            m_points.front().append({datagram.time, *reading});
            m_changed = true;
            return;
        }
    }
    // One datagram may feed several field series. Field series i writes to m_points[i + 1] because
    // index 0 belongs to the thermometer.
    for (qsizetype i = 0; i < m_fieldSeries.size(); ++i) {
        if (const std::optional<double> value = m_fieldSeries[i].valueOf(datagram)) {
            m_points[std::size_t(i) + 1].append({datagram.time, *value});
            m_changed = true;
        }
    }
}

void TfPlot::clear()
{
    for (TPlotPoints &points : m_points)
        points.clear();
    // Clearing redraws at once instead of waiting for the timer.
    m_plot->pointsChanged();
}

void TfPlot::setFieldSeries(QList<FieldSeries> series)
{
    m_fieldSeries = std::move(series);
    // Resizing keeps list 0 (the thermometer). For example, 3 series give 4 lists, and the loop
    // empties lists 1 to 3 even when they existed before.
    m_points.resize(std::size_t(m_fieldSeries.size()) + 1);
    for (std::size_t i = 1; i < m_points.size(); ++i)
        m_points[i].clear();
    showSeries();
}

void TfPlot::showSeries()
{
    // Each series points into m_points, and the widget reads the points through that pointer.
    std::vector<TPlotWidget::Series> shown{
        {GetText(Messages::PlotThermometer), thermometerColour(), &m_points.front()}};
    lwSeries->clear();
    lwSeries->addItem(new QListWidgetItem(swatch(thermometerColour()), shown.front().name));
    for (qsizetype i = 0; i < m_fieldSeries.size(); ++i) {
        const FieldSeries &series = m_fieldSeries[i];
        shown.push_back({series.name, QColor(series.colour), &m_points[std::size_t(i) + 1]});
        lwSeries->addItem(new QListWidgetItem(swatch(QColor(series.colour)), series.name));
    }
    m_plot->setSeries(std::move(shown));
}

void TfPlot::addSeriesAsked()
{
    TfPlotSeries dialog(this);
    // Nothing changes when the dialog is cancelled or returns no series.
    if (dialog.exec() != QDialog::Accepted || !dialog.series())
        return;
    m_fieldSeries.append(*dialog.series());
    // A new empty list is added at the end, matching the series just appended to m_fieldSeries.
    m_points.emplace_back();
    showSeries();
    emit fieldSeriesChanged();
}

void TfPlot::removeSeriesAsked()
{
    // The thermometer's series stays.
    const int row = lwSeries->currentRow();
    // Row 0 is the thermometer, and row r maps to field series r − 1 and to m_points[r]. With no
    // selection currentRow is -1, so the first test rejects it.
    if (row < 1 || row > m_fieldSeries.size())
        return;
    m_fieldSeries.removeAt(row - 1);
    m_points.erase(m_points.begin() + row);
    showSeries();
    emit fieldSeriesChanged();
}

void TfPlot::exportAsked(bool visibleOnly)
{
    const QString fileName = QFileDialog::getSaveFileName(
        this, QString(), QStringLiteral("plot.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty name means the save dialog was cancelled.
    if (!fileName.isEmpty())
        RunReportingErrors(this, [&] { ExportCsv(fileName, visibleOnly); });
}

void TfPlot::ExportCsv(const QString &fileName, bool visibleOnly) const
{
    // With visibleOnly, the range is the widget's view, taken as [start, end). Otherwise the range
    // spans all qint64 times.
    const qint64 from = visibleOnly ? m_plot->viewStart() : std::numeric_limits<qint64>::min();
    const qint64 to = visibleOnly ? m_plot->viewEnd() : std::numeric_limits<qint64>::max();
    // Each row holds the time, the series index and the value.
    std::vector<std::tuple<qint64, std::size_t, double>> rows;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        for (const PlotPoint &point : m_points[i].points()) {
            if (point.time >= from && point.time < to)
                rows.emplace_back(point.time, i, point.value);
        }
    }
    // The sort compares time only. Because it is stable, points with equal times keep their series
    // order, thermometer first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return std::get<0>(a) < std::get<0>(b); });
    QByteArray text = "time,series,value\n";
    for (const auto &[time, series, value] : rows) {
        // Series index 0 is the thermometer. Any other index i names field series i − 1.
        const QString name = series == 0 ? GetText(Messages::PlotThermometer)
                                         : m_fieldSeries[qsizetype(series) - 1].name;
        // Values are written with 15 significant digits.
        text += FormatUtcTime(time) + ',' + csvField(name) + ',' +
                QByteArray::number(value, 'g', 15) + '\n';
    }
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so if any step
    // fails the existing file is left as it was and AppError is thrown.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw AppError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}
