/*
 * Builds and runs the terminal's main window: the preset bar on top, a horizontal splitter with
 * the packet editor and the log above the receive buffer and send line, and the status bar, plus a
 * devices dock and a plot window. The window owns the session and the capture; FormCreate must
 * make the capture before the layout, because the log view reads the capture's store, and the
 * layout before the command parts, because those take its widgets. connectParts then joins
 * session, capture, log, panels and status bar by signals. The configuration is read on the first
 * show only, and the view and configuration are saved on close.
 */
#include "mainwindow.h"

#include "capture/capture.h"
#include "capture/fieldseriesnode.h"
#include "capturecommands.h"
#include "core/apperror.h"
#include "core/appversion.h"
#include "core/bytenotation.h"
#include "core/programfolder.h"
#include "core/repeatsender.h"
#include "core/xmlattribute.h"
#include "link/connectionnode.h"
#include "logfilternote.h"
#include "logfindbar.h"
#include "recordcommands.h"
#include "rxbufferbox.h"
#include "sendline.h"
#include "session/capturesubscription.h"
#include "statusbar.h"
#include "terminallogview.h"
#include "ui/common/actionitem.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/common/uifonts.h"
#include "ui/devices/devicespanel.h"
#include "ui/lang/language.h"
#include "ui/lang/languagemenu.h"
#include "ui/lang/localelanguage.h"
#include "ui/lang/messagekeys.h"
#include "ui/lang/notationfaulttext.h"
#include "ui/link/linkcommands.h"
#include "ui/packet/framepaket.h"
#include "ui/packet/packetwindow.h"
#include "ui/plot/plotwindow.h"
#include "ui/presets/presetbar.h"
#include "ui/presets/presettabs.h"
#include "ui/presets/repeatsend.h"
#include "ui/presets/undonote.h"
#include "ui/tools/formposutils.h"
#include "ui/tools/toolwindows.h"
#include "ui/tools/windowplacement.h"
#include "waitingtext.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The window's size on first start before the screen bounds it; the packet editor's width and the
// receive buffer's height start from the other two values.
constexpr int DesignWidth = 966;
constexpr int DesignHeight = 701;
constexpr int DesignPacketFrameWidth = 183;
constexpr int DesignRxBufferHeight = 117;

// A bare named panel; every caller gives it its own layout.
QWidget *plainPanel(const char *name, QWidget *parent)
{
    auto *panel = named(new QWidget(parent), name);
    return panel;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name);
    // All buttons made here share this fixed size; bRepeat is made apart, with only a fixed
    // height.
    b->setFixedSize(51, 25);
    return b;
}

// A root attribute read through ReadAttribute with a default.
// The log view's settings beyond the root's view keys.
constexpr const char *LogViewElement = "logview";
// Child elements of the configuration for the devices panel and the plot, and the dock's starting
// width in pixels.
constexpr const char *DevicesElement = "devices";
constexpr int DevicesPanelWidth = 400;
constexpr const char *PlotElement = "plot";

// The fallback is handed to ReadAttribute as given; the caller converts the result.
QVariant rootValue(const pugi::xml_node &root, const char *name, const QVariant &fallback)
{
    return ReadAttribute(root, name, fallback);
}

} // namespace

// Only builds the window; the configuration is read later, in FormShow on the first show.
TfMainTarvelTerm::TfMainTarvelTerm(QWidget *parent) : QMainWindow(parent)
{
    FormCreate();
}

TfMainTarvelTerm::~TfMainTarvelTerm()
{
    // The session goes with the window's children; its last announcements
    // must not reach parts already gone.
    m_session->disconnect(this);
}

// The order matters: the layout's widgets (pLeft, PageControl1, Image1, vstTerminal) must exist
// before the parts that take them, the parts before the menus that show their actions, and
// everything before connectParts.
void TfMainTarvelTerm::FormCreate()
{
    setObjectName(QStringLiteral("fMainTarvelTerm"));
    setWindowTitle(QStringLiteral("Tarvel terminal"));
    setFont(UiFont::Window());
    // Placed before the native window exists, the window is positioned by
    // its frame from the moment it first appears.
    m_placement = new TWindowPlacement(this);
    // FormShow sets these bounds again, so that the saved placement starts from them.
    m_placement->setOuterBounds(firstStartBounds());

    // Both are children of the window and go with it; the capture must exist before buildLayout,
    // which hands its store to the log view.
    m_session = new TTerminalSession(this);
    m_capture = new TCapture(this);
    buildLayout();
    createParts();
    buildMenus();
    connectParts();
    connectTranslator();
}

// Each part gets only what it works on: the session's configuration or
// splitter, the widgets it fills, and this window as parent of its
// actions and dialogs.
void TfMainTarvelTerm::createParts()
{
    m_linkCommands = new TLinkCommands(*m_session, this);
    m_captureCommands = new TCaptureCommands(*m_session, *m_capture, vstTerminal, this);
    m_recordCommands = new TRecordCommands(*m_session, this);
    // Image1 comes from buildPresetBar, which has already run.
    m_toolWindows = new TToolWindows(this, Image1);
    createDevicesPanel();
    // The preset bar takes frPaket1, so the editor must be placed first.
    placePacketEditor();
    m_presets = new TPresetBar(config(), PageControl1, frPaket1, this);
    // Added to the window so that their shortcuts work while no menu shows them.
    addAction(m_presets->aSetPreset);
    addAction(m_presets->aUndoRemoval);
    // Two notes on the status bar: one offers undoing a preset's removal, the other, with the
    // Messages::Cleared text, undoing a clear of the log.
    m_undoNote = new TUndoNote(StatusBar);
    m_clearUndoNote = new TUndoNote(StatusBar, Messages::Cleared, "lClearUndoNote");
    // The editor's save goes through the preset bar's action, so the same command serves both.
    frPaket1->setSaveAction(m_presets->aSetPreset);
}

// The devices panel docks at the right, hidden until the user shows it. It
// counts every datagram the log gets, shown or not.
void TfMainTarvelTerm::createDevicesPanel()
{
    dwDevices = named(new QDockWidget(QStringLiteral("Zařízení"), this), "dwDevices");
    dwDevices->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                           QDockWidget::DockWidgetFloatable);
    m_devicesPanel = new TDevicesPanel(dwDevices);
    dwDevices->setWidget(m_devicesPanel);
    addDockWidget(Qt::RightDockWidgetArea, dwDevices);
    m_plot = new TfPlot(this);
    // Wide enough for the counts and latencies beside the log.
    resizeDocks({dwDevices}, {DevicesPanelWidth}, Qt::Horizontal);
    dwDevices->hide();
}

// The panel and the plot take the traffic only while they show, so that
// the traffic path costs nothing for them otherwise; shown, they count the
// log's rows from the first.
void TfMainTarvelTerm::recountDevices()
{
    // Emptied first, so that no row is counted twice; refresh runs even when the panel stays
    // empty.
    m_devicesPanel->clear();
    // While hidden, the panel was fed nothing by connectParts, so showing it must count the whole
    // log again.
    if (!dwDevices->isHidden())
        forEachLogRow([this](const Datagram &row) { m_devicesPanel->append(row); });
    m_devicesPanel->refresh();
}

void TfMainTarvelTerm::recountPlot()
{
    // Same rule as for the devices panel: a hidden plot holds nothing.
    m_plot->clear();
    if (!m_plot->isHidden())
        forEachLogRow([this](const Datagram &row) { m_plot->append(row); });
}

void TfMainTarvelTerm::forEachLogRow(const std::function<void(const Datagram &)> &take) const
{
    // Rows are taken in log order from row 0 up to rowCount() − 1.
    for (quint64 i = 0; i < vstTerminal->rowCount(); ++i)
        take(vstTerminal->row(i));
}

void TfMainTarvelTerm::placePacketEditor()
{
    frPaket1 = named(new TfrPaket(pLeft), "frPaket1");
    frPaket1->setMainWindowLook();
    pLeft->layout()->addWidget(frPaket1);
    frPaket1->InitEditor();
}

void TfMainTarvelTerm::connectParts()
{
    TTerminalLogView *log = vstTerminal;
    // The capture stores each batch first; the log then shows its rows.
    SubscribeCapture(*m_session, *m_capture);
    // The log takes its rows from the capture, after the capture has stored them, not from the
    // session directly.
    connect(m_capture, &TCapture::appended, log, &TTerminalLogView::AddPacketRow);
    // A plain clear empties the log and the receive-buffer box without a note; the undoable clear
    // also shows the note that offers undoing it.
    connect(m_session, &TTerminalSession::cleared, this, [this, log] {
        log->clear();
        eRxBuffer->clear();
    });
    connect(m_session, &TTerminalSession::clearedUndoably, this, [this, log] {
        log->clearUndoably();
        eRxBuffer->clear();
        m_clearUndoNote->showNote();
    });
    // This slot is connected before the recount below; Qt calls the slots of one signal in the
    // order they were connected, so the log is restored before the devices panel and the plot read
    // it again.
    connect(m_session, &TTerminalSession::clearUndone, log, &TTerminalLogView::undoClear);
    // The devices panel and the plot follow what the log holds.
    connect(m_session, &TTerminalSession::datagramsArrived, this,
            [this](const DatagramBatch &batch) {
                if (!dwDevices->isHidden())
                    m_devicesPanel->append(batch);
                if (!m_plot->isHidden())
                    m_plot->append(batch);
            });
    // Both kinds of clear empty the panel and the plot; undoing a clear later refills them from
    // the log.
    for (const auto cleared : {&TTerminalSession::cleared, &TTerminalSession::clearedUndoably}) {
        connect(m_session, cleared, m_devicesPanel, &TDevicesPanel::clear);
        connect(m_session, cleared, m_plot, &TfPlot::clear);
    }
    connect(m_session, &TTerminalSession::clearUndone, this, [this] {
        recountDevices();
        recountPlot();
    });
    // A series added takes its values from the whole log.
    connect(m_plot, &TfPlot::fieldSeriesChanged, this, &TfMainTarvelTerm::recountPlot);
    connect(m_devicesPanel, &TDevicesPanel::addressChosen, pFind, &TLogFindBar::filterByAddress);
    // The new timeout goes to the panel and to the log view, then the rows already counted are
    // counted again with it.
    connect(m_devicesPanel, &TDevicesPanel::timeoutChanged, this, [this](qint64 timeoutMs) {
        m_devicesPanel->setTimeoutMs(timeoutMs);
        vstTerminal->setAnswerTimeoutMs(timeoutMs);
        recountDevices();
    });
    // The clear's undo chain: the note's undo request calls UndoClear, which emits clearUndone;
    // the note's expiry calls ForgetClear, whose clearForgotten tells the log it can drop what it
    // kept.
    connect(m_session, &TTerminalSession::clearForgotten, log, &TTerminalLogView::forgetClear);
    connect(m_clearUndoNote, &TUndoNote::undoRequested, m_session, &TTerminalSession::UndoClear);
    connect(m_clearUndoNote, &TUndoNote::expired, m_session, &TTerminalSession::ForgetClear);
    connect(m_recordCommands, &TRecordCommands::statusChanged, StatusBar,
            &TStatusBar::setRecordingText);
    connect(m_captureCommands, &TCaptureCommands::damagedTailDropped, this,
            [this](qsizetype bytes) {
                // The message text holds a "%d" that is replaced by the number of bytes dropped.
                SetStatusText(GetText(Messages::DamagedTailDropped)
                                  .replace(QStringLiteral("%d"), QString::number(bytes)));
            });
    connect(m_captureCommands, &TCaptureCommands::partsSkipped, this,
            [this](const QStringList &notes) { SetStatusText(notes.join(u' ')); });
    // The receive-buffer box reads the pending bytes itself when it next
    // draws: a hand-over only tells it that they changed.
    eRxBuffer->setSource([this] {
        // Pulled by the box when it draws: the received bytes still pending and their offset.
        return TRxBufferBox::Pending{m_session->pending(Direction::Rx),
                                     m_session->pendingOffset(Direction::Rx)};
    });
    connect(m_session, &TTerminalSession::pendingChanged, this, [this](Direction direction) {
        // Only the receive direction concerns this box.
        if (direction == Direction::Rx)
            eRxBuffer->markChanged();
    });
    // Why the bytes wait, told as often as the box redraws them.
    connect(eRxBuffer, &TRxBufferBox::shownBytesChanged, this, [this] {
        const QString text = WaitingText(m_session->waitingFor(Direction::Rx));
        // An empty text hides the label, so it takes no room under the box.
        lRxWaiting->setText(text);
        lRxWaiting->setVisible(!text.isEmpty());
    });

    // The editor's packets and the presets are written without force.
    connect(frPaket1, &TfrPaket::sendRequested, this,
            [this](const QByteArray &packet) { m_session->SendData(packet, false); });
    connect(m_presets, &TPresetBar::sendRequested, this,
            [this](const QByteArray &bytes) { m_session->SendData(bytes, false); });
    connect(m_linkCommands, &TLinkCommands::statusText, this, &TfMainTarvelTerm::SetStatusText);
    // The repeater sends m_repeatedBytes, taken when the repeat started, not what the line holds
    // now.
    connect(m_lineRepeater, &TRepeatSender::fired, this,
            [this] { m_session->SendLineBytes(m_repeatedBytes); });
    // The button's check shows a running repeat, so it is cleared whenever the repeater stops.
    connect(m_lineRepeater, &TRepeatSender::stopped, this, [this] { bRepeat->setChecked(false); });
    // Nothing is sent again and again into a link that is gone.
    connect(m_session, &TTerminalSession::linkClosed, this, [this] {
        m_lineRepeater->stop();
        m_presets->stopAllRepeating();
    });
    connect(m_presets, &TPresetBar::removed, m_undoNote, &TUndoNote::showNote);
    connect(m_undoNote, &TUndoNote::undoRequested, m_presets, &TPresetBar::undoRemoval);
    // A failed save of the configuration is shown as an error dialog.
    connect(m_session, &TTerminalSession::configSaveFailed, this,
            [this](const QString &message) { ShowError(this, message); });

    connect(log, &TTerminalLogView::byteSelected, m_toolWindows, &TToolWindows::SelectByte);
    connect(log, &TTerminalLogView::rowActivated, this, [this, log](quint64 index) {
        // An index at or past the log's row count opens nothing.
        if (index < log->rowCount())
            OpenPacketWindow(this, index, log->row(index), log->pairingText(index));
    });

    // Pulled when the status bar paints: the byte under the mouse, or nothing while the item is
    // not valid.
    StatusBar->setByteSource([log]() -> std::optional<quint8> {
        const TMouseCursorItem &item = log->mouseCursorItem();
        return item.Valid ? std::optional<quint8>(item.ByteValue) : std::nullopt;
    });
    // qOverload<> picks the update() without arguments; the bar repaints and pulls the byte again.
    connect(log, &TTerminalLogView::mouseCursorItemChanged, StatusBar,
            qOverload<>(&QWidget::update));
    // A right click on any panel opens the connection menu; which panel was clicked is ignored.
    connect(StatusBar, &TStatusBar::panelRightClicked, this, [this](int, const QPoint &globalPos) {
        m_linkCommands->pmStatusBarConnection->popup(globalPos);
    });
    connect(StatusBar, &TStatusBar::panelDoubleClicked, this, &TfMainTarvelTerm::StatusBarDblClick);
    TSerialPort &port = m_session->serialPort();
    // The modem lines are read from the port each time the bar paints; the three signals below
    // only ask for that paint.
    StatusBar->setModemLinesSource([&port] {
        return ModemLines{port.isOpen(), port.rts(), port.cts(), port.dtr(), port.dsr()};
    });
    for (auto signal :
         {&TSerialPort::portOpened, &TSerialPort::portClosed, &TSerialPort::modemLinesChanged})
        connect(&port, signal, StatusBar, qOverload<>(&QWidget::update));
}

void TfMainTarvelTerm::connectTranslator()
{
    TLanguage &language = Language();
    // Messages from the language code are shown with this window as parent.
    language.showMessage = [this](const QString &text) { ShowMessage(this, text); };
    // The language menu is hidden while a language file is applied, then
    // shows the language's name and flag.
    connect(&language, &TLanguage::translationStarting, this, [this] {
        mimLng->menuAction()->setVisible(false);
        mimAbout->setVisible(false);
    });
    connect(&language, &TLanguage::translationFinished, this,
            [this](const QString &languageName, const QString &flagName) {
                // The finished language's name becomes the menu's title and its flag the menu's
                // picture, then the menu and About show again.
                mimLng->setTitle(languageName);
                LoadLngBitmatp(flagName, mimLng);
                TickCurrentLanguage(mimLng);
                mimLng->menuAction()->setVisible(true);
                mimAbout->setVisible(true);
                // The corner bar's titles changed, so it is measured again.
                RightJustifyMenuItems();
            });
}

void TfMainTarvelTerm::buildLayout()
{
    // The central widget stacks, top to bottom: the preset bar, the middle area, a stretch and the
    // status bar.
    auto *central = plainPanel("pClient", this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pTop = buildPresetBar();
    layout->addWidget(pTop);

    pMiddle = plainPanel("pMiddle", central);
    auto *middleLayout = new QHBoxLayout(pMiddle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = named(new QSplitter(Qt::Horizontal, pMiddle), "Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    middleLayout->addWidget(Splitter1);

    pLeft = plainPanel("pLeft", Splitter1);
    // The packet editor never gets narrower or lower than this.
    pLeft->setMinimumSize(180, 321);
    auto *leftLayout = new QVBoxLayout(pLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    pCenter = plainPanel("pCenter", Splitter1);
    // Shown only while the editor shows and the communication area is hidden (see
    // layOutMiddleArea), so that the editor keeps its width.
    m_centerStandIn = new QWidget(Splitter1);
    m_centerStandIn->hide();
    auto *centerLayout = new QVBoxLayout(pCenter);
    centerLayout->setContentsMargins(5, 5, 5, 5);
    Splitter2 = named(new QSplitter(Qt::Vertical, pCenter), "Splitter2");
    Splitter2->setHandleWidth(3);
    Splitter2->setChildrenCollapsible(false);
    centerLayout->addWidget(Splitter2);
    buildLogArea();
    pBottom = buildBottomArea();
    Splitter2->addWidget(pBottom);
    // The log takes all the height the splitter gains or loses; the bottom area keeps its own.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({DesignHeight, DesignRxBufferHeight});

    Splitter1->addWidget(pLeft);
    Splitter1->addWidget(pCenter);
    Splitter1->addWidget(m_centerStandIn);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setStretchFactor(2, 1);
    m_packetFrameWidth = DesignPacketFrameWidth;
    layOutMiddleArea();
    // Only a drag while the editor shows is remembered, so hiding it does not store a width of
    // nothing.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (!pLeft->isHidden())
            m_packetFrameWidth = pLeft->width();
    });
    layout->addWidget(pMiddle, 1);
    // Takes the space while the middle area is hidden and the window shrinks.
    layout->addStretch(0);

    // The status bar is a widget in the central layout, not set as the main window's status bar.
    StatusBar = new TStatusBar(central);
    layout->addWidget(StatusBar);
    setCentralWidget(central);
}

// The log with the find and filter bar under it.
void TfMainTarvelTerm::buildLogArea()
{
    // The first child of Splitter2, the one that stretches.
    QWidget *area = plainPanel("pLog", Splitter2);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The log view reads its rows from the capture's store.
    vstTerminal = new TTerminalLogView(m_capture->store(), area);
    layout->addWidget(vstTerminal, 1);
    auto *filterNote = new TLogFilterNote(vstTerminal, area);
    layout->addWidget(filterNote);
    pFind = new TLogFindBar(vstTerminal, area);
    layout->addWidget(pFind);
    // The note under the log offers to clear the filter, which the find bar holds.
    connect(filterNote, &TLogFilterNote::clearRequested, pFind, &TLogFindBar::clearFilter);
    // On the window, so that the find shortcuts work from anywhere in it.
    addActions({pFind->aFind, pFind->aFindNext, pFind->aFindPrevious});
}

QWidget *TfMainTarvelTerm::buildPresetBar()
{
    auto *bar = named(new QFrame(centralWidget()), "pTop");
    bar->setFrameShape(QFrame::Box);
    // The bar keeps a fixed height; hiding it from the View menu takes the whole strip away.
    bar->setFixedHeight(60);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    PageControl1 = named(new TPresetTabs(bar), "PageControl1");
    layout->addWidget(PageControl1, 1);
    Image1 = named(new QLabel(bar), "Image1");
    // Image1 is handed to TToolWindows in createParts.
    Image1->setFixedSize(53, 54);
    Image1->setScaledContents(true);
    layout->addWidget(Image1);
    return bar;
}

QWidget *TfMainTarvelTerm::buildBottomArea()
{
    QWidget *bottom = plainPanel("pBottom", Splitter2);
    auto *layout = new QVBoxLayout(bottom);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    eRxBuffer = new TRxBufferBox(bottom);
    // Its menu is pmBuffer, shown by the customContextMenuRequested connection at the end of this
    // function.
    eRxBuffer->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(eRxBuffer, 1);
    lRxWaiting = named(new QLabel(bottom), "lRxWaiting");
    lRxWaiting->setContentsMargins(4, 0, 4, 0);
    // Ignored across, so a long waiting text cannot widen the window.
    lRxWaiting->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lRxWaiting->hide();
    layout->addWidget(lRxWaiting);

    frame1 = plainPanel("frame1", bottom);
    frame1->setFixedHeight(30);
    auto *line = new QHBoxLayout(frame1);
    line->setContentsMargins(0, 2, 0, 2);
    Edit1 = named(new TSendLine(frame1), "Edit1");
    line->addWidget(Edit1, 1);
    cbCR = named(new QCheckBox(QStringLiteral("+<CR>"), frame1), "cbCR");
    // Ticked, takeSendLine adds a carriage return to each line sent.
    cbCR->setChecked(true);
    // Right to left puts the box at the right of its caption.
    cbCR->setLayoutDirection(Qt::RightToLeft);
    line->addWidget(cbCR);
    bSend = button("bSend", QStringLiteral("Odeslat"), frame1);
    bClear = button("bClear", QStringLiteral("Smazat"), frame1);
    bMoveUp = button("bMoveUp", QStringLiteral("MoveUp"), frame1);
    line->addWidget(bSend);
    bRepeat = named(new QPushButton(QStringLiteral("Opakovat…"), frame1), "bRepeat");
    bRepeat->setFixedHeight(25);
    // Checkable, so the button shows whether the line is being repeated; bRepeatClick and the
    // repeater's stopped signal keep the check in step.
    bRepeat->setCheckable(true);
    line->addWidget(bRepeat);
    m_lineRepeater = new TRepeatSender(this);
    line->addWidget(bClear);
    line->addWidget(bMoveUp);
    layout->addWidget(frame1);

    connect(bClear, &QPushButton::clicked, this, &TfMainTarvelTerm::bClearClick);
    connect(bSend, &QPushButton::clicked, this, &TfMainTarvelTerm::bSendClick);
    connect(bRepeat, &QPushButton::clicked, this, &TfMainTarvelTerm::bRepeatClick);
    // Return in the line sends it as the button does.
    connect(Edit1, &QLineEdit::returnPressed, this, &TfMainTarvelTerm::bSendClick);
    // Notation faults are shown as the user types, before anything is sent.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowNotationFaults(Edit1); });
    connect(bMoveUp, &QPushButton::clicked, this, &TfMainTarvelTerm::pmiMoveUpClick);

    pmBuffer = named(new QMenu(this), "pmBuffer");
    auto *moveUpItem = named(pmBuffer->addAction(QStringLiteral("Move Up")), "pmiMoveUp");
    connect(moveUpItem, &QAction::triggered, this, &TfMainTarvelTerm::pmiMoveUpClick);
    auto *clearItem = named(pmBuffer->addAction(QStringLiteral("Smazat")), "pmiClear");
    connect(clearItem, &QAction::triggered, this, &TfMainTarvelTerm::bClearClick);
    pmiFlushAfterPause =
        named(pmBuffer->addAction(QStringLiteral("Vypustit čekající bajty po pauze…")),
              "pmiFlushAfterPause");
    // Checkable: the click handler gets the new check state and asks for the gap.
    pmiFlushAfterPause->setCheckable(true);
    connect(pmiFlushAfterPause, &QAction::triggered, this,
            &TfMainTarvelTerm::pmiFlushAfterPauseClick);
    connect(eRxBuffer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmBuffer->popup(eRxBuffer->mapToGlobal(pos)); });
    return bottom;
}

// The whole menu bar, left to right: Soubor, Paket, Nastavení, Nástroje,
// Zobrazení, and at the right end About and the language menu.
void TfMainTarvelTerm::buildMenus()
{
    // The calls' order is the menus' order on the bar.
    buildFileMenu();
    buildPacketMenu();
    buildSetupMenu();
    buildUtilityMenu();
    buildViewMenu();
    buildRightMenus();

    // F10 opens the first menu, as elsewhere on Linux desktops.
    auto *aMenuBarKey = named(new QAction(this), "aMenuBarKey");
    aMenuBarKey->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(aMenuBarKey);
    connect(aMenuBarKey, &QAction::triggered, this,
            [this] { menuBar()->setActiveAction(mimFile->menuAction()); });
}

void TfMainTarvelTerm::buildFileMenu()
{
    aClose = named(new QAction(QStringLiteral("Konec"), this), "aClose");
    // The item closes the window as the window's own close does, so closeEvent saves everything.
    aClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(aClose, &QAction::triggered, this, &QWidget::close);

    mimFile = named(menuBar()->addMenu(QStringLiteral("Soubor")), "mimFile");
    // Alt+C and Alt+D belong to the window, which asks the link when they
    // are pressed; the items only show them, as their enabling is brought up
    // to date only when the menu opens.
    addActions({m_linkCommands->aConnectKey, m_linkCommands->aDisconnectKey});
    QAction *mimOpen = AddActionItem(mimFile, "mimOpen", m_linkCommands->aConnect);
    ShowKeyBeside(mimOpen, m_linkCommands->aConnectKey->shortcut());
    AddActionItem(mimFile, "mimNewConnection", m_linkCommands->aConnectionProperties)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    QAction *mimDisconnect = AddActionItem(mimFile, "mimDisconnect", m_linkCommands->aDisconnect);
    ShowKeyBeside(mimDisconnect, m_linkCommands->aDisconnectKey->shortcut());
    // The link's state is read each time the menu opens and sets whether the two items can be
    // chosen.
    connect(mimFile, &QMenu::aboutToShow, this, [this, mimOpen, mimDisconnect] {
        mimOpen->setEnabled(m_linkCommands->canConnect());
        mimDisconnect->setEnabled(m_linkCommands->canDisconnect());
    });
    m_linkCommands->addReconnectItem(mimFile);
    mimFile->addSeparator();
    // The data items use the capture commands' actions, which carry their own enabling.
    AddActionItem(mimFile, "mimSaveData", m_captureCommands->aSaveData);
    AddActionItem(mimFile, "mimSaveShown", m_captureCommands->aSaveShown);
    AddActionItem(mimFile, "mimLoadData", m_captureCommands->aOpenData)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    AddActionItem(mimFile, "mimRecord", m_recordCommands->aRecord);
    AddActionItem(mimFile, "mimStopRecording", m_recordCommands->aStopRecording);
    AddActionItem(mimFile, "mimRecordSizeLimit", m_recordCommands->aRecordSizeLimit);
    mimFile->addSeparator();
    AddActionItem(mimFile, "mimClose", aClose);
}

void TfMainTarvelTerm::buildPacketMenu()
{
    auto *mimPacket = named(menuBar()->addMenu(QStringLiteral("Paket")), "mimPacket");
    auto *mimSave = named(mimPacket->addAction(QStringLiteral("Uložit")), "mimSave");
    mimSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // The items click the editor's own buttons, so they do whatever those buttons do.
    connect(mimSave, &QAction::triggered, frPaket1->saveButton(), &QPushButton::click);
    auto *mimSend = named(mimPacket->addAction(QStringLiteral("Poslat")), "mimSend");
    // Both Return keys: the main one and the keypad's Enter.
    mimSend->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(mimSend, &QAction::triggered, frPaket1->sendButton(), &QPushButton::click);
}

void TfMainTarvelTerm::buildSetupMenu()
{
    auto *mimSetup = named(menuBar()->addMenu(QStringLiteral("Nastavení")), "mimSetup");
    AddActionItem(mimSetup, "mimPresets", m_presets->aPresetSettings);
}

void TfMainTarvelTerm::buildUtilityMenu()
{
    auto *mimUtility = named(menuBar()->addMenu(QStringLiteral("Nástroje")), "mimUtility");
    AddActionItem(mimUtility, "mimUtilityAsciiTable", m_toolWindows->aAsciiTable);
    // The scanner does not search yet, so its item stays hidden.
    auto *scaner =
        named(mimUtility->addAction(QStringLiteral("Tarvel scaner")), "mimUtilityTarvelScaner");
    scaner->setVisible(false);
    connect(scaner, &QAction::triggered, m_toolWindows, &TToolWindows::mimUtilityTarvelScanerClick);
}

void TfMainTarvelTerm::buildViewMenu()
{
    mimView = named(menuBar()->addMenu(QStringLiteral("Zobrazení")), "mimView");
    // Each item is checkable; its check mark is set from the real state by mimViewClick when the
    // menu opens, and each handler flips that state by the widget's isHidden.
    const auto toggle = [this](const char *name, const QString &caption, auto handler) {
        QAction *item = named(mimView->addAction(caption), name);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    mimViewPresets = toggle("mimViewPresets", QStringLiteral("Předvolby"),
                            [this] { pTop->setVisible(pTop->isHidden()); });
    mimView->addSeparator();
    mimViewPaketT97 = toggle("mimViewPaketT97", QStringLiteral("Paket T97"), [this] {
        pLeft->setVisible(pLeft->isHidden());
        // After the editor or the communication area is toggled, the middle area is laid out again
        // and hidden when both are gone.
        CheckMiddlePanelVisibility();
    });
    mimViewCommunicationLog =
        toggle("mimViewCommunicationLog", QStringLiteral("Komunikace"), [this] {
            pCenter->setVisible(pCenter->isHidden());
            CheckMiddlePanelVisibility();
        });
    mimViewTimestamps = toggle("mimViewTimestamps", QStringLiteral("Časové značky"), [this] {
        // The log view holds the setting; the item only flips it.
        vstTerminal->setTimestampsShown(!vstTerminal->timestampsShown());
    });
    mimViewDelta = toggle("mimViewDelta", QStringLiteral("Δt"),
                          [this] { vstTerminal->setDeltaShown(!vstTerminal->deltaShown()); });
    mimViewDevices = toggle("mimViewDevices", QStringLiteral("Zařízení"), [this] {
        // Shown, the panel counts the whole log; hidden, recountDevices leaves it empty.
        dwDevices->setVisible(dwDevices->isHidden());
        recountDevices();
    });
    mimViewPlot = toggle("mimViewPlot", QStringLiteral("Graf"), [this] {
        // Shown the first time, it opens over the middle of this window.
        if (!m_plotPlaced) {
            m_plot->move(frameGeometry().center() - m_plot->rect().center());
            m_plotPlaced = true;
        }
        m_plot->setVisible(m_plot->isHidden());
        recountPlot();
    });
    mimView->addSeparator();
    mimViewStatusBar = toggle("mimViewStatusBar", QStringLiteral("Stavový řádek"),
                              [this] { StatusBar->setVisible(StatusBar->isHidden()); });
    // The check marks are brought up to date only when the menu opens.
    connect(mimView, &QMenu::aboutToShow, this, &TfMainTarvelTerm::mimViewClick);
    new TCorrectionMenuItem(mimView, "mimViewCenterForms", m_toolWindows);
}

// About and the language menu stand at the right end of the menu bar.
void TfMainTarvelTerm::buildRightMenus()
{
    // A second menu bar in the main bar's top-right corner holds the language menu and About.
    m_rightMenuBar = named(new QMenuBar(menuBar()), "mbRight");
    mimLng = named(m_rightMenuBar->addMenu(QString()), "mimLng");
    menuBar()->setCornerWidget(m_rightMenuBar, Qt::TopRightCorner);
    mimAbout = AddActionItem(m_rightMenuBar, "mimAbout", m_toolWindows->aAbout,
                             mimLng->menuAction(), false);
    BuildLanguageMenu(mimLng);
    RightJustifyMenuItems();
}

// Sets each View item's check from the state it toggles.
void TfMainTarvelTerm::mimViewClick()
{
    mimViewCommunicationLog->setChecked(!pCenter->isHidden());
    mimViewPaketT97->setChecked(!pLeft->isHidden());
    mimViewPresets->setChecked(!pTop->isHidden());
    mimViewStatusBar->setChecked(!StatusBar->isHidden());
    mimViewTimestamps->setChecked(vstTerminal->timestampsShown());
    mimViewDelta->setChecked(vstTerminal->deltaShown());
    mimViewDevices->setChecked(!dwDevices->isHidden());
    mimViewPlot->setChecked(!m_plot->isHidden());
}

void TfMainTarvelTerm::CheckMiddlePanelVisibility()
{
    // The splitter is laid out before the middle area is shown or hidden.
    layOutMiddleArea();
    SetMiddlePanelVisible(!pLeft->isHidden() || !pCenter->isHidden());
}

// The packet editor keeps its docked width beside the communication area,
// and beside the empty space that area leaves while it is hidden.
void TfMainTarvelTerm::layOutMiddleArea()
{
    m_centerStandIn->setVisible(!pLeft->isHidden() && pCenter->isHidden());
    Splitter1->setSizes({m_packetFrameWidth, 1, 1});
}

void TfMainTarvelTerm::SetMiddlePanelVisible(bool value)
{
    // Nothing to do when the middle area is already in the asked state: isHidden() differs from
    // value exactly when it is.
    if (pMiddle->isHidden() != value)
        return;
    // Taken before hiding; the window's outer height then changes by the same amount, so the other
    // parts keep their height.
    const int middleHeight = pMiddle->height();
    const auto growBy = [this](int delta) {
        QRect outer = m_placement->outerBounds();
        outer.setHeight(outer.height() + delta);
        m_placement->setOuterBounds(outer);
    };
    // Grown first, so the window has room when the area appears.
    if (value)
        growBy(middleHeight);
    pMiddle->setVisible(value);
    if (!value) {
        // The window's minimum size must drop before it can shrink.
        centralWidget()->layout()->activate();
        layout()->activate();
        growBy(-middleHeight);
    }
}

void TfMainTarvelTerm::RightJustifyMenuItems()
{
    // The corner menu bar is right-aligned by the main menu bar itself; it
    // only has to be measured again after its items changed.
    m_rightMenuBar->adjustSize();
    menuBar()->setCornerWidget(m_rightMenuBar, Qt::TopRightCorner);
    menuBar()->update();
}

void TfMainTarvelTerm::SetStatusText(const QString &message)
{
    // The version panel is written on every call; an empty message only refreshes it and emits
    // nothing.
    StatusBar->setPanelText(TStatusBar::VersionPanel, QStringLiteral("ver.") + GetAppVersion());
    if (!message.isEmpty()) {
        StatusBar->setPanelText(TStatusBar::MessagePanel, message);
        emit statusMessage(message);
    }
}

void TfMainTarvelTerm::bClearClick()
{
    // The session emits clearedUndoably, which empties the log and shows the undo note (see
    // connectParts).
    m_session->ClearUndoably();
}

void TfMainTarvelTerm::bSendClick()
{
    const QByteArray bytes = sendLineBytes();
    m_session->SendLineBytes(bytes);
}

// The line's bytes, as the notation's rules make them; an item the rules
// could not read as meant is named in the status bar.
QByteArray TfMainTarvelTerm::sendLineBytes()
{
    // takeSendLine records the line in the history before it is converted.
    const QString line = takeSendLine();
    QList<NotationFault> faults;
    const QByteArray bytes = TextToBytes(line, faults);
    if (!faults.isEmpty())
        SetStatusText(NotationFaultsText(line, faults).replace(u'\n', QStringLiteral("; ")));
    return bytes;
}

QString TfMainTarvelTerm::takeSendLine()
{
    QString line = Edit1->text();
    // The history is saved at once into the configuration, without the carriage return added
    // below.
    Edit1->history().add(line);
    Edit1->history().save(config().child(SendHistory::ElementName));
    if (cbCR->isChecked())
        line += QChar(u'\r');
    return line;
}

void TfMainTarvelTerm::bRepeatClick()
{
    // A click while repeating stops it; the stopped signal then clears the check.
    if (m_lineRepeater->isRunning()) {
        m_lineRepeater->stop();
        return;
    }
    // The click has already ticked the checkable button; it stays clear until the dialog is
    // confirmed.
    bRepeat->setChecked(false);
    // The dialog starts with the last period and count.
    const std::optional<RepeatSettings> settings =
        TfRepeatSend::Ask(this, {m_lineRepeater->period(), m_lineRepeater->count()});
    if (!settings)
        return;
    // The bytes are taken once, here; later edits of the line do not change what is repeated.
    m_repeatedBytes = sendLineBytes();
    bRepeat->setChecked(true);
    m_lineRepeater->start(settings->period, settings->count);
}

// Ticking asks for the gap; cancelling leaves the option as it was.
void TfMainTarvelTerm::pmiFlushAfterPauseClick(bool on)
{
    // A gap of 0 turns the option off, as unticking does.
    int gapMs = 0;
    if (on) {
        bool ok = false;
        // The dialog offers the current gap, or 500 ms when there is none, within the session's
        // range, in steps of 10.
        const int shown = m_session->pendingFlushGapMs();
        gapMs = QInputDialog::getInt(this, QApplication::applicationName(),
                                     GetText(Messages::FlushGapPrompt), shown > 0 ? shown : 500,
                                     TTerminalSession::MinFlushGapMs,
                                     TTerminalSession::MaxFlushGapMs, 10, &ok);
        // Cancelled after ticking: the option goes back to off, as it was before the click.
        if (!ok)
            gapMs = 0;
    }
    m_session->setPendingFlushGapMs(gapMs);
    // The tick follows the gap the session holds, not the click.
    pmiFlushAfterPause->setChecked(m_session->pendingFlushGapMs() > 0);
}

void TfMainTarvelTerm::pmiMoveUpClick()
{
    m_session->FlushReceived();
}

// A double click on the message panel toggles the link, on the RTS or DTR panel flips that line;
// other panels leave the status text as it is.
void TfMainTarvelTerm::StatusBarDblClick(int panel)
{
    TSerialPort &port = m_session->serialPort();
    switch (panel) {
    case TStatusBar::MessagePanel:
        m_linkCommands->toggleLink();
        break;
    case TStatusBar::RtsPanel:
        port.setRts(!port.rts());
        break;
    case TStatusBar::DtrPanel:
        port.setDtr(!port.dtr());
        break;
    default:
        return;
    }
    SetStatusText(QString());
}

// The design size, frame included, shrunk to the part of the screen that
// windows may take, centred on the screen and kept inside that part.
QRect TfMainTarvelTerm::firstStartBounds() const
{
    // Example: on a usable area of 800×600 the 966×701 design shrinks to 800×600, is centred on
    // the whole screen, then moved into the usable area.
    const QScreen *area = screen();
    const QRect usable = area->availableGeometry();
    const QSize size = QSize(DesignWidth, DesignHeight).boundedTo(usable.size());
    return FitIntoArea(CenterOnMonitor(QRect(QPoint(), size), area->geometry()), usable);
}

void TfMainTarvelTerm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show reads the configuration; errors from FormShow are shown to the user.
    if (m_shown)
        return;
    m_shown = true;
    RunReportingErrors(this, [this] { FormShow(); });
}

void TfMainTarvelTerm::FormShow()
{
    // Keys the file leaves out fall back to these bounds, since restorePlacement starts from them.
    m_placement->setOuterBounds(firstStartBounds());
    // Missing: only the system language is tried. Unreadable: an error is shown and the rest of
    // FormShow is skipped, the status text and the editor's cell included. Loaded: the whole state
    // is restored.
    switch (config().load()) {
    case ConfigFile::LoadResult::Missing:
        loadLocaleLanguage();
        break;
    case ConfigFile::LoadResult::Unreadable: {
        QString message = config().errorMessage();
        // An empty keptAs means the unreadable file could not be moved aside, so the message says
        // it will not be overwritten.
        message += config().keptAs().isEmpty()
                       ? QStringLiteral("\n\n\"%1\" could not be moved aside; it will not be "
                                        "overwritten.")
                             .arg(config().fileName())
                       : QStringLiteral("\n\nThe unreadable file was kept as \"%1\".")
                             .arg(config().keptAs());
        ShowError(this, message);
        return;
    }
    case ConfigFile::LoadResult::Loaded:
        loadRememberedLanguage();
        Edit1->history().loadAndTrim(config().root().child(SendHistory::ElementName));
        m_presets->setPresetsNode(config().child("presets"));
        m_presets->LoadPresets();
        // The pending-flush gap is restored by the session; the menu's tick follows it.
        m_session->RestorePendingFlush();
        pmiFlushAfterPause->setChecked(m_session->pendingFlushGapMs() > 0);
        // The last link is reopened before the view is restored.
        reopenLastConnection();
        restoreView(config().root());
        break;
    }
    SetStatusText(QString());
    frPaket1->SelectDataCell();
    RightJustifyMenuItems();
}

// A first start speaks the user's language when a shipped file has it; the
// choice is remembered like one from the menu.
void TfMainTarvelTerm::loadLocaleLanguage()
{
    // The languages the system lists are matched against the list file tt.files in the program
    // folder.
    const QString file = LocaleLanguageFile(QLocale::system().uiLanguages(),
                                            ProgramFolder() + QStringLiteral("tt.files"));
    if (!file.isEmpty())
        RunReportingErrors(this, [&file] { Language().LoadLanguageFile(file); });
}

void TfMainTarvelTerm::loadRememberedLanguage()
{
    const QString fileName =
        ReadAttribute(config().child("language"), "lngFileName", QString()).toString();
    if (!fileName.isEmpty())
        RunReportingErrors(this, [&fileName] { Language().LoadLanguageFile(fileName); });
}

void TfMainTarvelTerm::reopenLastConnection()
{
    // The link reports its own failures; nothing else is to be done here.
    try {
        // Exceptions from reopening are swallowed so the rest of FormShow still runs.
        m_session->ReopenAtStart();
    } catch (const std::exception &) {
    }
}

void TfMainTarvelTerm::restoreView(const pugi::xml_node &root)
{
    // Missing keys show each panel; the key names must match those saveView writes, spelling
    // included. No ConversionError is caught here, unlike in restoreLogView.
    const QVariant shown = QStringLiteral("True");
    pLeft->setVisible(VariantToBool(rootValue(root, "viewPacket", shown)));
    pTop->setVisible(VariantToBool(rootValue(root, "viewPresets", shown)));
    pCenter->setVisible(VariantToBool(rootValue(root, "viewCommonicationLog", shown)));
    StatusBar->setVisible(VariantToBool(rootValue(root, "viewStatusBar", shown)));
    // Run before restorePlacement, so the saved bounds replace what showing or hiding the middle
    // area did to the window's height.
    CheckMiddlePanelVisibility();
    restorePlacement(root);

    const QString file = config().absoluteFileName();
    // The current values stand in for keys the file leaves out.
    m_packetFrameWidth = ReadIntAttribute(root, "packetFrameWidth", m_packetFrameWidth, file);
    const int rxBufferHeight = ReadIntAttribute(root, "rxBufferHeight", pBottom->height(), file);
    // The layout is brought up to date so that Splitter2's height is current before it is split.
    centralWidget()->layout()->activate();
    layOutMiddleArea();
    // Example: a splitter 600 high and a saved 117 give {483, 117}; qMax keeps the log's part from
    // going below 0.
    Splitter2->setSizes({qMax(0, Splitter2->height() - rxBufferHeight), rxBufferHeight});
    PageControl1->setCurrentIndex(ReadIntAttribute(root, "presetPageIndex", 0, file));
    // Each block of settings comes from its own child element of the root.
    restoreLogView(root.child(LogViewElement));
    restoreDevicesPanel(root.child(DevicesElement));
    restorePlot(root.child(PlotElement));
}

// The series, the placement and whether the window shows; a series that
// cannot be read is left out.
void TfMainTarvelTerm::restorePlot(const pugi::xml_node &element)
{
    QList<FieldSeries> series;
    // Each "series" child is read; one that cannot be read is skipped.
    for (const pugi::xml_node &node : element.children("series")) {
        if (const std::optional<FieldSeries> read = ReadFieldSeries(node))
            series.append(*read);
    }
    m_plot->setFieldSeries(series);
    const QString file = config().absoluteFileName();
    // The geometry applies only when a width was saved; the plot then counts as placed and is not
    // centred on its first show.
    if (element.attribute("width")) {
        m_plotPlaced = true;
        m_plot->setGeometry(ReadIntAttribute(element, "left", 0, file),
                            ReadIntAttribute(element, "top", 0, file),
                            ReadIntAttribute(element, "width", m_plot->width(), file),
                            ReadIntAttribute(element, "height", m_plot->height(), file));
    }
    // Only the shown flag is guarded; a bad geometry value is not caught here.
    try {
        m_plot->setVisible(VariantToBool(ReadAttribute(element, "shown", QStringLiteral("False"))));
    } catch (const ConversionError &) {
    }
}

void TfMainTarvelTerm::savePlot(pugi::xml_node element) const
{
    // The old children go first, so the saved series replace the previous ones instead of piling
    // up.
    while (element.first_child())
        element.remove_child(element.first_child());
    WriteAttribute(element, "shown", !m_plot->isHidden());
    const QRect bounds = m_plot->geometry();
    WriteAttribute(element, "left", bounds.left());
    WriteAttribute(element, "top", bounds.top());
    WriteAttribute(element, "width", bounds.width());
    WriteAttribute(element, "height", bounds.height());
    for (const FieldSeries &series : m_plot->fieldSeries())
        WriteFieldSeries(element.append_child("series"), series);
}

// Shown or not, and the answer timeout; a value that cannot be read keeps
// the default.
void TfMainTarvelTerm::restoreDevicesPanel(const pugi::xml_node &element)
{
    try {
        dwDevices->setVisible(
            VariantToBool(ReadAttribute(element, "shown", QStringLiteral("False"))));
    } catch (const ConversionError &) {
    }
    const qint64 timeoutMs = ReadIntAttribute(
        element, "timeoutMs", int(TBusStatistics::DefaultTimeoutMs), config().absoluteFileName());
    // A timeout of 0 or less, or the one already set, changes nothing and costs no recount.
    if (timeoutMs > 0 && timeoutMs != m_devicesPanel->timeoutMs()) {
        m_devicesPanel->setTimeoutMs(timeoutMs);
        vstTerminal->setAnswerTimeoutMs(timeoutMs);
        recountDevices();
    }
}

// The log's own settings; a value that cannot be read keeps the default.
void TfMainTarvelTerm::restoreLogView(const pugi::xml_node &element)
{
    try {
        vstTerminal->setTimestampsShown(
            VariantToBool(ReadAttribute(element, "timestamps", QStringLiteral("False"))));
    } catch (const ConversionError &) {
    }
    try {
        vstTerminal->setDeltaShown(
            VariantToBool(ReadAttribute(element, "delta", QStringLiteral("False"))));
    } catch (const ConversionError &) {
    }
}

// The saved outer bounds: the keys apply one by one, each only when it is
// there; a value that is no number stops the restore, with the keys before
// it applied.
void TfMainTarvelTerm::restorePlacement(const pugi::xml_node &root)
{
    // The scope guard writes the bounds back on any exit, also when ReadIntAttribute throws, so
    // the keys read before a bad one still apply.
    QRect outer = m_placement->outerBounds();
    const auto applyPlacement = qScopeGuard([this, &outer] { m_placement->setOuterBounds(outer); });
    const QString file = config().absoluteFileName();
    // Gives nothing for a key that is not there, so that key keeps the current value.
    const auto placement = [&root, &file](const char *name) -> std::optional<int> {
        if (!root.attribute(name))
            return std::nullopt;
        return ReadIntAttribute(root, name, 0, file);
    };
    // moveTop and moveLeft keep the size; setWidth and setHeight keep the top-left corner.
    if (const auto top = placement("top"))
        outer.moveTop(*top);
    if (const auto left = placement("left"))
        outer.moveLeft(*left);
    if (const auto width = placement("width"))
        outer.setWidth(*width);
    if (const auto height = placement("height"))
        outer.setHeight(*height);
}

void TfMainTarvelTerm::closeEvent(QCloseEvent *event)
{
    FormClose();
    // The close is always accepted; FormClose shows a failed save but does not stop the close.
    event->accept();
}

void TfMainTarvelTerm::FormClose()
{
    // Repeats stop before the state is saved, so none keeps sending while the window goes.
    m_lineRepeater->stop();
    m_presets->stopAllRepeating();
    // The language file in use is saved under the "language" element that loadRememberedLanguage
    // reads.
    WriteAttribute(config().child("language"), "lngFileName", Language().GetLanguageFileName());
    saveView(config().root());
    // The link is remembered in the configuration before it is saved.
    m_session->RememberLinkAtExit();
    // A failure is shown; the window closes all the same.
    m_session->SaveConfig();
}

void TfMainTarvelTerm::saveView(pugi::xml_node root)
{
    // The view keys are written in their fixed order, after any other attributes.
    for (const char *name : {"top", "left", "width", "height", "compact", "viewPacket",
                             "viewPresets", "viewCommonicationLog", "viewStatusBar",
                             "packetFrameWidth", "rxBufferHeight", "presetPageIndex"})
        root.remove_attribute(name);
    const QRect bounds = m_placement->outerBounds();
    WriteAttribute(root, "top", bounds.top());
    WriteAttribute(root, "left", bounds.left());
    WriteAttribute(root, "width", bounds.width());
    WriteAttribute(root, "height", bounds.height());
    WriteAttribute(root, "compact", !pMiddle->isHidden());
    WriteAttribute(root, "viewPacket", !pLeft->isHidden());
    WriteAttribute(root, "viewPresets", !pTop->isHidden());
    WriteAttribute(root, "viewCommonicationLog", !pCenter->isHidden());
    WriteAttribute(root, "viewStatusBar", !StatusBar->isHidden());
    WriteAttribute(root, "packetFrameWidth", m_packetFrameWidth);
    // Saved as rxBufferHeight, which restoreView gives back to Splitter2.
    WriteAttribute(root, "rxBufferHeight", pBottom->height());
    // currentIndex() is −1 when there are no tabs, so at least 0 is saved.
    WriteAttribute(root, "presetPageIndex", qMax(0, PageControl1->currentIndex()));
    WriteAttribute(config().child(LogViewElement), "timestamps", vstTerminal->timestampsShown());
    WriteAttribute(config().child(LogViewElement), "delta", vstTerminal->deltaShown());
    pugi::xml_node devices = config().child(DevicesElement);
    WriteAttribute(devices, "shown", !dwDevices->isHidden());
    // Saved as an int, as restoreDevicesPanel reads it.
    WriteAttribute(devices, "timeoutMs", int(m_devicesPanel->timeoutMs()));
    savePlot(config().child(PlotElement));
}
