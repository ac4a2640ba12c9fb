#pragma once

#include "session/terminalsession.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class TCapture;
struct Datagram;
class TCaptureCommands;
class TfrPaket;
class TLinkCommands;
class TDevicesPanel;
class TfPlot;
class TLogFindBar;
class QDockWidget;
class TPresetBar;
class TPresetTabs;
class TRepeatSender;
class TRecordCommands;
class TRxBufferBox;
class TSendLine;
class TStatusBar;
class TTerminalLogView;
class TToolWindows;
class TUndoNote;
class TWindowPlacement;

// The main window: preset bar, packet editor panel, the log with the receive
// buffer and the send line, and the status bar. It composes the parts,
// hands each what it needs, builds the menu bar from their actions and
// connects their requests to the session, which owns the traffic.
class TfMainTarvelTerm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfMainTarvelTerm(QWidget *parent = nullptr);
    ~TfMainTarvelTerm() override;

    [[nodiscard]] TTerminalSession &session() const { return *m_session; }
    [[nodiscard]] TCapture &capture() const { return *m_capture; }
    [[nodiscard]] ConfigFile &config() const { return m_session->config(); }
    [[nodiscard]] TTerminalLogView *logView() const { return vstTerminal; }
    [[nodiscard]] TLogFindBar *findBar() const { return pFind; }
    [[nodiscard]] TStatusBar *statusPanels() const { return StatusBar; }
    [[nodiscard]] TRxBufferBox *rxBufferBox() const { return eRxBuffer; }
    [[nodiscard]] TPresetBar &presets() const { return *m_presets; }
    [[nodiscard]] TCaptureCommands &captureCommands() const { return *m_captureCommands; }
    [[nodiscard]] TSendLine *sendLine() const { return Edit1; }
    [[nodiscard]] TRepeatSender &lineRepeater() const { return *m_lineRepeater; }
    [[nodiscard]] TUndoNote *undoNote() const { return m_undoNote; }
    [[nodiscard]] TRecordCommands &recordCommands() const { return *m_recordCommands; }

    // Sends the send line (with CR when ticked) through the session.
    void bSendClick();
    // Stops the send line's repeating, else asks for a period and starts
    // sending the line again and again.
    void bRepeatClick();
    // Forces the pending received bytes out as one datagram.
    void pmiMoveUpClick();
    void pmiFlushAfterPauseClick(bool on);

    // Panel 0 shows the version; a non-empty message replaces panel 1.
    void SetStatusText(const QString &message);

    // Shows or hides the middle area, growing or shrinking the window by its
    // height so that the other areas keep their sizes.
    void SetMiddlePanelVisible(bool value);
    void CheckMiddlePanelVisibility();

    // Keeps the language and About menus at the right end of the menu bar.
    void RightJustifyMenuItems();

    // Empties the log, the receive-buffer box and the splitter (through the
    // session, whose cleared() the parts follow).
    void bClearClick();

    // Restores the configuration and the view; runs when the window is
    // first shown.
    void FormShow();
    // Writes the language, placement and view keys and saves the configuration.
    void FormClose();

signals:
    // A status message was shown in the status bar.
    void statusMessage(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void connectTranslator();
    void loadRememberedLanguage();
    void loadLocaleLanguage();
    void buildLayout();
    void buildLogArea();
    QWidget *buildPresetBar();
    QWidget *buildBottomArea();
    void createParts();
    void placePacketEditor();
    void connectParts();
    void buildMenus();
    void buildFileMenu();
    void buildPacketMenu();
    void buildSetupMenu();
    void buildUtilityMenu();
    void buildViewMenu();
    void createDevicesPanel();
    // Counts the log's datagrams again, from the first.
    void recountDevices();
    void recountPlot();
    void forEachLogRow(const std::function<void(const Datagram &)> &take) const;
    void restoreDevicesPanel(const pugi::xml_node &element);
    void restorePlot(const pugi::xml_node &element);
    void savePlot(pugi::xml_node element) const;
    void buildRightMenus();

    void mimViewClick();
    void StatusBarDblClick(int panel);
    void reopenLastConnection();
    void restoreView(const pugi::xml_node &root);
    void restoreLogView(const pugi::xml_node &element);
    void restorePlacement(const pugi::xml_node &root);
    void saveView(pugi::xml_node root);
    [[nodiscard]] QRect firstStartBounds() const;
    void layOutMiddleArea();
    // The send line's text with CR when ticked; the text goes into the history.
    QString takeSendLine();
    [[nodiscard]] QByteArray sendLineBytes();

    TTerminalSession *m_session = nullptr;
    TCapture *m_capture = nullptr;
    TLinkCommands *m_linkCommands = nullptr;
    TCaptureCommands *m_captureCommands = nullptr;
    TRecordCommands *m_recordCommands = nullptr;
    TToolWindows *m_toolWindows = nullptr;
    QDockWidget *dwDevices = nullptr;
    TDevicesPanel *m_devicesPanel = nullptr;
    TfPlot *m_plot = nullptr;
    bool m_plotPlaced = false;
    TPresetBar *m_presets = nullptr;
    TWindowPlacement *m_placement = nullptr;
    bool m_shown = false;
    // The packet editor's docked width, kept while it or the communication
    // area is hidden.
    int m_packetFrameWidth = 0;

    QWidget *pTop = nullptr;
    TPresetTabs *PageControl1 = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *pMiddle = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pLeft = nullptr;
    TfrPaket *frPaket1 = nullptr;
    QWidget *pCenter = nullptr;
    // Stands in for the hidden communication area beside the packet editor.
    QWidget *m_centerStandIn = nullptr;
    QSplitter *Splitter2 = nullptr;
    TTerminalLogView *vstTerminal = nullptr;
    TLogFindBar *pFind = nullptr;
    QWidget *pBottom = nullptr;
    TRxBufferBox *eRxBuffer = nullptr;
    QWidget *frame1 = nullptr;
    TSendLine *Edit1 = nullptr;
    QCheckBox *cbCR = nullptr;
    QPushButton *bSend = nullptr;
    QPushButton *bRepeat = nullptr;
    TRepeatSender *m_lineRepeater = nullptr;
    // The repeated line's bytes, read from the notation when the repeating
    // started: a bad number beeps once, not at every sending.
    QByteArray m_repeatedBytes;
    TUndoNote *m_undoNote = nullptr;
    TUndoNote *m_clearUndoNote = nullptr;
    QPushButton *bClear = nullptr;
    QPushButton *bMoveUp = nullptr;
    TStatusBar *StatusBar = nullptr;

    QMenuBar *m_rightMenuBar = nullptr;
    QMenu *mimFile = nullptr;
    QMenu *mimView = nullptr;
    QMenu *mimLng = nullptr;
    QAction *mimAbout = nullptr;
    QMenu *pmBuffer = nullptr;
    QAction *pmiFlushAfterPause = nullptr;
    // Under the receive-buffer box: what its bytes wait for.
    QLabel *lRxWaiting = nullptr;
    QAction *aClose = nullptr;
    QAction *mimViewPresets = nullptr;
    QAction *mimViewPaketT97 = nullptr;
    QAction *mimViewCommunicationLog = nullptr;
    QAction *mimViewStatusBar = nullptr;
    QAction *mimViewDevices = nullptr;
    QAction *mimViewPlot = nullptr;
    QAction *mimViewDelta = nullptr;
    QAction *mimViewTimestamps = nullptr;
};
