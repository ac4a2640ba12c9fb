/*
 * Builds and runs the dialog for choosing a connection: serial-port or TCP settings on the left,
 * the connection history on the right, and OK and Cancel below. The caller hands the history to
 * SetHistory and then picks an entry with LoadConnection. After that, each settings change goes
 * through runHandler to ChangeConfiguration, which finds the history entry matching the controls
 * and selects its line. m_loading and m_selectingLine keep the dialog's own changes from
 * re-entering these handlers. A device watcher marks the port list stale, and the list is
 * refreshed only while the dialog is visible. choice() hands back the settings, the selected entry
 * and the entries left behind.
 */
#include "newconnection.h"

#include "core/apperror.h"
#include "intedit.h"
#include "link/devicewatcher.h"
#include "link/portmapping.h"
#include "link/tcphost.h"
#include "ui/common/enablecontrols.h"
#include "ui/common/messagebox.h"
#include "ui/common/uifonts.h"
#include "ui/common/waitcursor.h"
#include "ui/lang/language.h"
#include "ui/lang/messagekeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QToolButton>

using namespace Connection;

namespace {

// The dialog opens at least this large, larger when its texts need it.
constexpr QSize SmallestSize(510, 404);
constexpr int ControlMinimumWidth = 120;
constexpr int PortEditWidth = 65;
constexpr int ButtonMinimumWidth = 129;

QString PortLineText(const PortListEntry &port)
{
    // Port 3, present at a path with a stable name, reads "COM 3 (path, name, description)". An
    // absent port, or one without a path, reads just "COM 3".
    QString text = QStringLiteral("COM %1").arg(port.number);
    if (port.present && !port.path.isEmpty()) {
        QStringList device{port.path};
        for (const QString &name : {port.stableName, port.description}) {
            if (!name.isEmpty())
                device << name;
        }
        text += QStringLiteral(" (%1)").arg(device.join(QStringLiteral(", ")));
    }
    return text;
}

// The device paths offered for choosing: the serial devices present now by
// their lasting names first, then by their paths, also those the port
// numbers do not reach yet.
QStringList PresentDevicePaths()
{
    const QString stableFolder = QStringLiteral("/dev/serial/by-id");
    QStringList stable;
    const QHash<QString, QString> names = StableDeviceNames(stableFolder);
    // Iterating the hash yields its values, the names within the folder, and each is made a full
    // path.
    for (const QString &name : names)
        stable << stableFolder + u'/' + name;
    stable.sort();
    QStringList paths;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        paths << info.systemLocation();
    for (const PortListEntry &port : AvailablePorts()) {
        if (port.present)
            paths << port.path;
    }
    paths.sort();
    paths.removeDuplicates();
    // Duplicates are removed only among the plain paths; the stable names come first, in their own
    // sorted order.
    return stable + paths;
}

QString DeviceFailureText(const DevicePortNumber &result)
{
    switch (result.failure) {
    case DevicePortNumber::Failure::None:
        // No failure falls through to the empty text.
        break;
    case DevicePortNumber::Failure::FolderNotWritable:
        return GetText(Messages::PortFolderNotWritable).replace(QStringLiteral("%s"), result.error);
    case DevicePortNumber::Failure::NoFreeNumber:
        return GetText(Messages::NoFreePortNumber)
            .replace(QStringLiteral("%s"), PortMappingFolder());
    }
    return {};
}

// Restores what RefreshPortList changed, also when rebuilding fails.
class PortListRefreshGuard
{
public:
    explicit PortListRefreshGuard(QComboBox *list)
        : m_list(list), m_wasEnabled(list->isEnabled()),
          m_signalsWereBlocked(list->signalsBlocked())
    {
        // While the list is rebuilt it takes no input, doesn't repaint and sends no signals, so no
        // handler sees a half-built list.
        m_list->setEnabled(false);
        m_list->setUpdatesEnabled(false);
        m_list->blockSignals(true);
    }
    ~PortListRefreshGuard()
    {
        // Signals return to how they were before, which keeps an outer QSignalBlocker in force;
        // repainting is always turned back on.
        m_list->blockSignals(m_signalsWereBlocked);
        m_list->setUpdatesEnabled(true);
        m_list->setEnabled(m_wasEnabled);
    }
    PortListRefreshGuard(const PortListRefreshGuard &) = delete;
    PortListRefreshGuard &operator=(const PortListRefreshGuard &) = delete;

private:
    QComboBox *m_list;
    bool m_wasEnabled;
    bool m_signalsWereBlocked;
    // The wait cursor lasts as long as the guard.
    const WaitCursor m_cursor;
};

struct LoadingScope
{
    int &depth;
    // A counter rather than a flag, so that nested scopes work: depth stays above 0 until the
    // outermost scope ends.
    explicit LoadingScope(int &d) : depth(d) { ++depth; }
    ~LoadingScope() { --depth; }
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;
};

// The names a list shows for the values config.xml keeps, in their order,
// from the language in use: items parted by "|". A translation of another
// count leaves the values' own names.
QStringList ShownNames(const MessageKey &message, const QStringList &values)
{
    const QStringList names = GetText(message).split(u'|');
    // Three stored values with a translation of only two names keep the three values as the shown
    // names.
    return names.size() == values.size() ? names : values;
}

// A port takes 5 to 8 data bits.
const QStringList OfferedDataBits = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                     QStringLiteral("8")};

QComboBox *MakeList(QWidget *parent, const char *name, const QStringList &items, int initial)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    // Set before any handler is connected, so this first choice runs none.
    list->setCurrentIndex(initial);
    return list;
}

} // namespace

HistoryLineLayout LayOutHistoryLine(const QFontMetrics &metrics, const QRect &line, Kind kind)
{
    const QString serialPrefix = QStringLiteral("serial - ");
    const QString tcpPrefix = QStringLiteral("TCP - ");
    // Lines start 8 pixels in and 1 pixel down.
    const int x = line.left() + 8;
    const int y = line.top() + 1;
    const int textX = x + metrics.horizontalAdvance(serialPrefix);
    switch (kind) {
    case Kind::Serial:
        return {serialPrefix, {x, y}, {textX, y}};
    case Kind::Tcp:
        // The TCP prefix ends where the serial prefix ends, so the texts of both kinds start at
        // the same x. With prefixes 60 and 40 pixels wide, the TCP prefix starts 20 pixels in.
        return {tcpPrefix, {textX - metrics.horizontalAdvance(tcpPrefix), y}, {textX, y}};
    case Kind::Other:
        break;
    }
    // Any other kind gets no prefix, and paint then draws only the background for it.
    return {QString(), {x, y}, {x, y}};
}

void THistoryLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The colours follow whether the list's window is active and whether the line is selected.
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->fillRect(option.rect,
                      option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);

    const auto kind = Kind(index.data(KindRole).toInt());
    const HistoryLineLayout layout = LayOutHistoryLine(option.fontMetrics, option.rect, kind);
    if (!layout.prefix.isEmpty()) {
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        QRect prefixRect = option.rect;
        prefixRect.setTopLeft(layout.prefixAt);
        painter->drawText(prefixRect, flags, layout.prefix);
        QRect textRect = option.rect;
        textRect.setTopLeft(layout.textAt);
        painter->drawText(textRect, flags, index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

QSize THistoryLineDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // Every line is LineHeight tall, whatever its font would ask for.
    return {QStyledItemDelegate::sizeHint(option, index).width(), LineHeight};
}

TfNewConnection::TfNewConnection(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    FormCreate();
}

TfNewConnection::~TfNewConnection()
{
    // The controls go after this object's own members: what they signal as
    // they go (the history list changes its current line) is no choice of
    // the user's and must not reach the handlers.
    for (QObject *control : findChildren<QObject *>())
        control->disconnect(this);
}

void TfNewConnection::FormCreate()
{
    setObjectName(QStringLiteral("fNewconnection"));
    setWindowTitle(QStringLiteral("Tarvel Terminal: Nové připojení"));
    setFont(UiFont::Window());

    // The panels are built first because the layout below and fillPortList use their controls. The
    // translation runs last, over controls that exist by then.
    buildSettingsPanel();
    buildHistoryPanel();
    buildButtonPanel();

    auto *panels = new QHBoxLayout;
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(Panel1);
    panels->addWidget(pTop, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(panels, 1);
    layout->addWidget(pBottom);

    fillPortList();
    watchDevices();

    // A failing translation is reported, and the dialog is built all the same.
    RunReportingErrors(this, [this] { Language().TranslateForm(this); });
}

void TfNewConnection::buildSettingsPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    rbSerialPort = new QRadioButton(QStringLiteral("Sériový port"), Panel1);
    rbSerialPort->setObjectName(QStringLiteral("rbSerialPort"));
    gbSerialPort = new QGroupBox(Panel1);
    gbSerialPort->setObjectName(QStringLiteral("gbSerialPort"));
    auto *serial = new QGridLayout(gbSerialPort);
    serial->setColumnStretch(1, 1);

    lCOM = new QLabel(QStringLiteral("COM:"), gbSerialPort);
    lCOM->setObjectName(QStringLiteral("lCOM"));
    cbCOM = new QComboBox(gbSerialPort);
    cbCOM->setObjectName(QStringLiteral("cbCOM"));
    // The lines name devices by long paths: the box asks for room for the
    // longest, yet the dialog may still be made narrower than that.
    cbCOM->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbCOM->setMinimumWidth(ControlMinimumWidth);
    bDevice = new QToolButton(gbSerialPort);
    bDevice->setObjectName(QStringLiteral("bDevice"));
    bDevice->setText(QStringLiteral("…"));
    bDevice->setToolTip(QStringLiteral("Zařízení podle cesty…"));
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(cbCOM, 1);
    portRow->addWidget(bDevice);
    serial->addWidget(lCOM, 0, 0);
    serial->addLayout(portRow, 0, 1);
    auto *Bevel1 = new QFrame(gbSerialPort);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    serial->addWidget(Bevel1, 1, 0, 1, 2);

    // Each row holds references to the member pointers, so the loop below sets lBaudRate,
    // cbBaudRate and the other members directly. Initial index 3 of OfferedDataBits is 8.
    struct Row
    {
        QLabel *&label;
        const char *labelName;
        QString caption;
        QComboBox *&list;
        const char *listName;
        QStringList items;
        int initial;
    };
    const Row rows[] = {
        {lBaudRate, "lBaudRate", QStringLiteral("Bity za sekundu:"), cbBaudRate, "cbBaudRate",
         BaudRateItems, 5},
        {lDataBits, "lDataBits", QStringLiteral("Datové bity:"), cbDataBits, "cbDataBits",
         OfferedDataBits, 3},
        {lParity, "lParity", QStringLiteral("Parita:"), cbParity, "cbParity",
         ShownNames(Messages::ParityNames, ParityItems), 0},
        {lStopBits, "lStopBits", QStringLiteral("Počet stop-bitů:"), cbStopBits, "cbStopBits",
         ShownNames(Messages::StopBitsNames, StopBitsItems), 0},
        {lFlowControl, "lFlowControl", QStringLiteral("Řízení toku:"), cbFlowControl,
         "cbFlowControl", ShownNames(Messages::FlowControlNames, FlowControlItems), 0},
    };
    // Rows 0 and 1 hold the port line and the bevel.
    int line = 2;
    for (const Row &row : rows) {
        row.label = new QLabel(row.caption, gbSerialPort);
        row.label->setObjectName(QString::fromLatin1(row.labelName));
        row.list = MakeList(gbSerialPort, row.listName, row.items, row.initial);
        row.list->setMinimumWidth(ControlMinimumWidth);
        serial->addWidget(row.label, line, 0);
        serial->addWidget(row.list, line, 1);
        ++line;
    }

    rbTcpIp = new QRadioButton(QStringLiteral("TCP/IP"), Panel1);
    rbTcpIp->setObjectName(QStringLiteral("rbTcpIp"));
    // TCP/IP starts chosen; no handler is connected yet, so this runs none.
    rbTcpIp->setChecked(true);
    gbTcpIp = new QGroupBox(Panel1);
    gbTcpIp->setObjectName(QStringLiteral("gbTcpIp"));
    auto *tcp = new QGridLayout(gbTcpIp);
    tcp->setColumnStretch(1, 1);

    lHost = new QLabel(QStringLiteral("Host:"), gbTcpIp);
    lHost->setObjectName(QStringLiteral("lHost"));
    eHost = new QLineEdit(QStringLiteral("192.168.1.254"), gbTcpIp);
    eHost->setObjectName(QStringLiteral("eHost"));
    eHost->setMinimumWidth(ControlMinimumWidth);
    lPort = new QLabel(QStringLiteral("Port:"), gbTcpIp);
    lPort->setObjectName(QStringLiteral("lPort"));
    iePort = new TIntEdit(gbTcpIp);
    iePort->setObjectName(QStringLiteral("iePort"));
    iePort->setFixedWidth(PortEditWidth);
    // The range has always reached 65536, one past the last TCP port.
    iePort->SetMaxValue(65536);
    iePort->SetMinValue(0);
    // The maximum is set before the value, so 10001 isn't clamped to the default maximum of 100.
    iePort->SetValue(10001);
    iePort->SetShowName(QStringLiteral("Hodnota"));
    iePort->SetColored(false);
    tcp->addWidget(lHost, 0, 0);
    tcp->addWidget(eHost, 0, 1);
    tcp->addWidget(lPort, 1, 0);
    tcp->addWidget(iePort, 1, 1, Qt::AlignLeft);

    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(8, 8, 8, 8);
    panel->addWidget(rbSerialPort);
    panel->addWidget(gbSerialPort);
    panel->addWidget(rbTcpIp);
    panel->addWidget(gbTcpIp);
    panel->addStretch(1);

    setTabOrder(rbSerialPort, cbCOM);
    setTabOrder(cbCOM, bDevice);
    setTabOrder(bDevice, cbBaudRate);
    setTabOrder(cbBaudRate, cbDataBits);
    setTabOrder(cbDataBits, cbParity);
    setTabOrder(cbParity, cbStopBits);
    setTabOrder(cbStopBits, cbFlowControl);
    setTabOrder(cbFlowControl, rbTcpIp);
    setTabOrder(rbTcpIp, eHost);
    setTabOrder(eHost, iePort);

    // Every settings control reports through one handler, ChangeConfiguration, run under
    // runHandler.
    const auto onChange = [this] { runHandler(&TfNewConnection::ChangeConfiguration); };
    for (QComboBox *list : {cbCOM, cbBaudRate, cbDataBits, cbParity, cbStopBits, cbFlowControl})
        connect(list, &QComboBox::currentIndexChanged, this, onChange);
    makeBaudRateTypable();
    connect(bDevice, &QToolButton::clicked, this,
            [this] { runHandler(&TfNewConnection::bDeviceClick); });
    // A typed baud rate changes the edit text without changing the index, so it needs its own
    // connection.
    connect(cbBaudRate, &QComboBox::editTextChanged, this, onChange);
    connect(eHost, &QLineEdit::textChanged, this, onChange);
    connect(iePort, &QLineEdit::textChanged, this, onChange);
    for (QRadioButton *radio : {rbSerialPort, rbTcpIp}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            // Switching kind toggles both buttons; only the newly checked one runs CheckEnDis, so
            // it runs once per switch.
            if (checked)
                runHandler(&TfNewConnection::CheckEnDis);
        });
    }
}

void TfNewConnection::buildHistoryPanel()
{
    pTop = new QWidget(this);
    pTop->setObjectName(QStringLiteral("pTop"));
    // Hidden until SetHistory receives at least one entry.
    pTop->setVisible(false);
    lHistory = new QLabel(QStringLiteral("Historie:"), pTop);
    lHistory->setObjectName(QStringLiteral("lHistory"));
    lbHistory = new QListWidget(pTop);
    lbHistory->setObjectName(QStringLiteral("lbHistory"));
    lbHistory->setFrameShape(QFrame::NoFrame);
    lbHistory->setFont(UiFont::Window());
    lbHistory->setUniformItemSizes(true);
    lbHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    lbHistory->setItemDelegate(new THistoryLineDelegate(lbHistory));

    auto *layout = new QVBoxLayout(pTop);
    layout->setContentsMargins(8, 4, 9, 9);
    layout->setSpacing(2);
    layout->addWidget(lHistory);
    layout->addWidget(lbHistory, 1);

    connect(lbHistory, &QListWidget::currentRowChanged, this, [this] {
        // Rows the dialog selects itself are ignored here; only the user's choice of a line loads
        // its entry.
        if (!m_selectingLine)
            runHandler(&TfNewConnection::cbHistoryClick);
    });
}

void TfNewConnection::buildButtonPanel()
{
    pBottom = new QWidget(this);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    bOk = new QPushButton(QStringLiteral("OK"), pBottom);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Storno"), pBottom);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    auto *buttons = new QHBoxLayout(pBottom);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->setSpacing(14);
    for (QPushButton *button : {bOk, bCancel}) {
        button->setMinimumWidth(ButtonMinimumWidth);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    setTabOrder(iePort, bOk);
    setTabOrder(bOk, bCancel);

    // OK goes through bOkClick, which checks the host first; Cancel closes the dialog at once.
    connect(bOk, &QPushButton::clicked, this, [this] { runHandler(&TfNewConnection::bOkClick); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfNewConnection::fillPortList()
{
    cbCOM->clear();
    // Each line keeps its port number as item data; ChosenPortNumber and selectPort work on that
    // number.
    for (const PortListEntry &port : PresentFirst(AvailablePorts()))
        cbCOM->addItem(PortLineText(port), port.number);
    widenPortPopup();
    // No port is chosen until one is picked or loaded.
    cbCOM->setCurrentIndex(-1);
}

bool TfNewConnection::updatePortList()
{
    const QList<PortListEntry> ports = PresentFirst(AvailablePorts());
    if (ports.size() != cbCOM->count())
        return false;
    for (int i = 0; i < cbCOM->count(); ++i) {
        if (cbCOM->itemData(i).toInt() != ports.at(i).number)
            return false;
    }
    for (int i = 0; i < cbCOM->count(); ++i)
        cbCOM->setItemText(i, PortLineText(ports.at(i)));
    widenPortPopup();
    return true;
}

// The lines name devices by long paths; the drop-down shows them whole,
// wider than the list box itself when it must be.
void TfNewConnection::widenPortPopup()
{
    QAbstractItemView *popup = cbCOM->view();
    const int scrollBar = popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Wide enough for the widest line, plus the scroll bar and the frame on both sides.
    popup->setMinimumWidth(popup->sizeHintForColumn(0) + scrollBar + 2 * popup->frameWidth());
}

void TfNewConnection::watchDevices()
{
    // The watcher belongs to the dialog and ends with it.
    m_deviceWatcher = new TDeviceWatcher(this);
    connect(m_deviceWatcher, &TDeviceWatcher::changed, this,
            [this] { runHandler(&TfNewConnection::DeviceChange); });
}

void TfNewConnection::DeviceChange()
{
    // A change seen while hidden only marks the list stale; a later RefreshPortList does the work
    // once the dialog is visible.
    PortListStale = true;
    RefreshPortList();
}

void TfNewConnection::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, coming from the window system, keeps the size and enabling as they are.
    if (event->spontaneous())
        return;
    fitToContents();
    // CheckEnDis enables the group of the chosen kind and matches the controls against the
    // history.
    runHandler(&TfNewConnection::CheckEnDis);
}

// Large enough for the texts of the language in use and the longest device
// line, never smaller than the dialog always was, nor larger than the screen.
void TfNewConnection::fitToContents()
{
    QSize wanted = sizeHint().expandedTo(SmallestSize);
    if (const QScreen *shown = screen())
        wanted = wanted.boundedTo(shown->availableSize());
    // A size hint of 480 by 420 gives 510 by 420. The dialog never shrinks below the size it
    // already has.
    resize(wanted.expandedTo(size()));
}

void TfNewConnection::runHandler(void (TfNewConnection::*handler)())
{
    // Errors thrown by a handler are reported through RunReportingErrors instead of leaving the
    // signal.
    RunReportingErrors(this, [this, handler] { (this->*handler)(); });
}

void TfNewConnection::SetHistory(std::vector<TNodeHistoryObject> entries)
{
    // Row changes while the list is filled are ignored. m_selected starts at -1, so no real entry
    // is taken for the one already shown.
    m_selectingLine = true;
    lbHistory->clear();
    m_history = std::move(entries);
    // m_lines maps rows to entries: row r shows m_history[m_lines[r]].
    m_lines = NewestFirst(m_history);
    m_selected = -1;
    // No entry has been left behind yet.
    m_unmarked.assign(m_history.size(), false);
    for (const std::size_t entry : m_lines) {
        auto *line = new QListWidgetItem(m_history[entry].text);
        line->setData(THistoryLineDelegate::KindRole, int(m_history[entry].lineKind()));
        lbHistory->addItem(line);
    }
    lbHistory->setCurrentRow(-1);
    m_selectingLine = false;
    pTop->setVisible(!m_history.empty());
    if (!m_history.empty()) {
        // The top row, the newest entry, is selected and loaded.
        selectHistoryLine(0);
        cbHistoryClick();
    }
}

void TfNewConnection::LoadConnection(int entry)
{
    // The port list is brought up to date before a port is chosen from it.
    RefreshPortList();
    // An index outside the history means no entry.
    if (entry < 0 || std::size_t(entry) >= m_history.size())
        entry = -1;
    // Loading the entry already selected changes nothing.
    if (entry == m_selected)
        return;
    // The entry left behind is noted, and choice() reports it among the unmarked ones.
    if (m_selected >= 0)
        m_unmarked[std::size_t(m_selected)] = true;
    m_selected = entry;
    if (entry < 0) {
        selectHistoryLine(-1);
        return;
    }
    const ConnectionSettings &settings = m_history[std::size_t(entry)].settings;
    // An entry of another kind is marked as shown, but changes no control.
    if (settings.kind == Kind::Other)
        return;
    showSettings(settings);
    // Once the settings are shown, ChangeConfiguration looks up the entry they match. When they
    // match another entry or none, the selection moves on from the one just loaded.
    if (m_loading == 0)
        ChangeConfiguration();
}

void TfNewConnection::showSettings(const ConnectionSettings &settings)
{
    // The controls' own change handlers would follow every single value;
    // the settings are followed once, when all are shown.
    const LoadingScope loading(m_loading);
    if (settings.kind == Kind::Tcp) {
        rbTcpIp->setChecked(true);
        eHost->setText(settings.address);
        if (!settings.tcpPort) {
            const auto port = Unreadable(settings, u"port");
            // A TCP entry without a port is refused with the text Unreadable gives for the port,
            // or with an empty invalid-integer error when it gives none.
            throw port ? NumberError(*port) : ConversionError::invalidInteger(QString());
        }
        iePort->SetValue(*settings.tcpPort);
        return;
    }
    rbSerialPort->setChecked(true);
    if (const auto port = Unreadable(settings, u"port"))
        throw NumberError(*port);
    selectPort(settings.comNumber);
    showBaudRate(settings.baudRate ? QString::number(*settings.baudRate) : QString());
    // A count no port takes shows as the usual 8.
    const int dataBits = cbDataBits->findText(QString::number(settings.dataBits));
    cbDataBits->setCurrentIndex(dataBits >= 0 ? dataBits : cbDataBits->count() - 1);
    // The enum's value is taken as the item index.
    cbParity->setCurrentIndex(int(settings.parity));
    cbStopBits->setCurrentIndex(int(settings.stopBits));
    cbFlowControl->setCurrentIndex(int(settings.flowControl));
}

// Rates beyond the list (230400, 250000, 921600 ...) can be typed; the
// list itself stays as it is.
void TfNewConnection::makeBaudRateTypable()
{
    cbBaudRate->setEditable(true);
    // A typed rate is used, but never added to the list.
    cbBaudRate->setInsertPolicy(QComboBox::NoInsert);
    cbBaudRate->setValidator(new QIntValidator(1, MaximumBaudRate, cbBaudRate));
}

// A rate of the list selects its item; another valid rate is shown as
// typed, anything else leaves the box empty.
void TfNewConnection::showBaudRate(const QString &rate)
{
    const int item = cbBaudRate->findText(rate);
    // Setting index -1 is what empties the box for an unlisted rate; the edit text is then set
    // only for a valid one.
    cbBaudRate->setCurrentIndex(item);
    bool valid = false;
    const int value = rate.toInt(&valid);
    if (item < 0 && valid && value >= 1 && value <= MaximumBaudRate)
        cbBaudRate->setEditText(rate);
}

ConnectionSettings TfNewConnection::CurrentSettings() const
{
    ConnectionSettings settings;
    // Every field is filled for both kinds, whichever kind is chosen.
    settings.kind = rbTcpIp->isChecked() ? Kind::Tcp : Kind::Serial;
    settings.address = eHost->text();
    // Port text that is no whole integer gives 0.
    settings.tcpPort = iePort->Value();
    settings.comNumber = ChosenPortNumber();
    bool rateIsNumber = false;
    const int rate = cbBaudRate->currentText().toInt(&rateIsNumber);
    // An empty or non-numeric rate gives no rate at all.
    settings.baudRate = rateIsNumber ? std::optional<int>(rate) : std::nullopt;
    settings.dataBits = cbDataBits->currentText().toInt();
    settings.parity = Parity(cbParity->currentIndex());
    settings.stopBits = StopBits(cbStopBits->currentIndex());
    settings.flowControl = FlowControl(cbFlowControl->currentIndex());
    return settings;
}

Choice TfNewConnection::choice() const
{
    // The unmarked indices follow in ascending order.
    Choice made{result() == QDialog::Accepted, CurrentSettings(), {}, m_selected};
    for (std::size_t entry = 0; entry < m_unmarked.size(); ++entry) {
        if (m_unmarked[entry])
            made.unmarked.push_back(int(entry));
    }
    return made;
}

int TfNewConnection::ChosenPortNumber() const
{
    // With no line chosen, the port number is 0.
    return cbCOM->currentIndex() < 0 ? 0 : cbCOM->currentData().toInt();
}

int TfNewConnection::FindConnection() const
{
    const ConnectionSettings current = CurrentSettings();
    for (std::size_t entry = 0; entry < m_history.size(); ++entry) {
        // The first written entry that describes the same link wins.
        if (m_history[entry].asWritten && SameLink(m_history[entry].settings, current))
            return int(entry);
    }
    return -1;
}

void TfNewConnection::ChangeConfiguration()
{
    // While settings are being shown, the handler waits until all of them are.
    if (m_loading > 0)
        return;
    LoadConnection(FindConnection());
    if (m_selected < 0) {
        selectHistoryLine(-1);
        return;
    }
    const int current = lbHistory->currentRow();
    // The current line already shows the selected entry, so nothing is reselected.
    if (current >= 0 && std::size_t(current) < m_lines.size() &&
        m_lines[std::size_t(current)] == std::size_t(m_selected))
        return;
    // Rows are searched from the last one; a missing entry leaves row -1, which clears the
    // selection.
    int row = int(m_lines.size()) - 1;
    while (row >= 0 && m_lines[std::size_t(row)] != std::size_t(m_selected))
        --row;
    selectHistoryLine(row);
}

void TfNewConnection::CheckEnDis()
{
    // Only the controls of the chosen kind can be used.
    EnableControls({lHost, lPort, eHost, iePort}, rbTcpIp->isChecked());
    EnableControls({lCOM, cbCOM, bDevice, lBaudRate, cbBaudRate, lDataBits, cbDataBits, lStopBits,
                    cbStopBits, lParity, cbParity, lFlowControl, cbFlowControl},
                   rbSerialPort->isChecked());
    ChangeConfiguration();
}

void TfNewConnection::cbHistoryClick()
{
    const int row = lbHistory->currentRow();
    if (row >= 0 && std::size_t(row) < m_lines.size())
        LoadConnection(int(m_lines[std::size_t(row)]));
}

void TfNewConnection::bDeviceClick()
{
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("fDevicePath"));
    input.setWindowTitle(windowTitle());
    input.setLabelText(GetText(Messages::DevicePath));
    input.setComboBoxEditable(true);
    // The box can be typed in, so a path not offered can still be entered; it starts with the
    // chosen port's path.
    input.setComboBoxItems(PresentDevicePaths());
    const int chosen = ChosenPortNumber();
    input.setTextValue(chosen != 0 ? SerialPortPath(chosen) : QString());
    // Blank input does nothing.
    if (input.exec() == QDialog::Accepted && !input.textValue().trimmed().isEmpty())
        ChooseDevice(input.textValue().trimmed());
}

void TfNewConnection::ChooseDevice(const QString &devicePath)
{
    const DevicePortNumber result = PortNumberForDevice(devicePath);
    // Port number 0 marks a failure, explained by DeviceFailureText.
    if (result.number == 0) {
        ShowMessage(this, DeviceFailureText(result));
        return;
    }
    {
        // The list shows the new entry at once; the chosen line follows.
        const QSignalBlocker quiet(cbCOM);
        fillPortList();
    }
    // The port is chosen with signals on, moving the list from no line to the port's line, so
    // ChangeConfiguration follows.
    selectPort(result.number);
}

// An address that cannot be used is refused here, with the reason, before
// it reaches the history; no host at all keeps its own handling.
void TfNewConnection::bOkClick()
{
    QString why;
    if (rbTcpIp->isChecked() && !eHost->text().trimmed().isEmpty() &&
        !TcpHost(eHost->text(), &why)) {
        ShowWarning(this, why);
        eHost->setFocus();
        return;
    }
    accept();
}

void TfNewConnection::RefreshPortList()
{
    // Only a stale list is refreshed, and only while the dialog is shown.
    if (!PortListStale || !isVisible())
        return;
    bool changed = false;
    {
        const PortListRefreshGuard guard(cbCOM);
        PortListStale = false;
        const int chosen = ChosenPortNumber();
        // The numbers stay the same as a rule: only the lines' texts change,
        // and the chosen line with them stays chosen.
        if (!updatePortList()) {
            fillPortList();
            // With no port chosen, none is chosen after the rebuild either.
            if (chosen != 0)
                selectPort(chosen);
        }
        // If port 5 was chosen and the rebuilt list no longer holds 5, selectPort falls back to
        // FirstPortNumber. ChangeConfiguration then runs once, after the guard lets signals
        // through.
        changed = ChosenPortNumber() != chosen;
    }
    if (changed)
        ChangeConfiguration();
}

void TfNewConnection::selectHistoryLine(int row)
{
    const bool wasSelecting = m_selectingLine;
    // The previous flag is restored rather than cleared, so a call made while rows are already
    // ignored keeps them ignored.
    m_selectingLine = true;
    lbHistory->setCurrentRow(row);
    // Row -1 also removes the highlight from the last selected line.
    if (row < 0)
        lbHistory->clearSelection();
    m_selectingLine = wasSelecting;
}

// A number the list does not hold chooses the lowest one, wherever the
// order of the list puts it.
void TfNewConnection::selectPort(int number)
{
    const int index = cbCOM->findData(number);
    // If FirstPortNumber is not listed either, no line is chosen.
    cbCOM->setCurrentIndex(index >= 0 ? index : cbCOM->findData(FirstPortNumber));
}
