#pragma once

#include "link/connectionchoice.h"

#include <QDialog>
#include <QPoint>
#include <QStyledItemDelegate>

#include <vector>

class QComboBox;
class QFontMetrics;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDeviceWatcher;
class QToolButton;
class TIntEdit;

// Where the pieces of a history line go: the kind's prefix ("serial - " or
// "TCP - ") and the display text, both top-left points. The display texts of
// both kinds start in the same column: "TCP - " ends where "serial - " ends.
struct HistoryLineLayout
{
    QString prefix;
    QPoint prefixAt;
    QPoint textAt;
};
[[nodiscard]] HistoryLineLayout LayOutHistoryLine(const QFontMetrics &metrics, const QRect &line,
                                                  Connection::Kind kind);

// Draws the lines of the connection history: the kind, then the entry's text.
class THistoryLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The kind of a line is kept under this role, as an int.
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int LineHeight = 16;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;
};

// The dialog in which the user chooses a link: a serial port with its line
// settings or a TCP host and port, beside the history of earlier connections.
// It works on values only: the history entries it is given, and the choice
// it returns, which its caller commits to the configuration. While the user
// edits, the dialog keeps the selected entry on the first entry (in document
// order) that holds the settings, highlights its line and marks it as the
// one shown.
//
// Use: create, SetHistory(the history entries), LoadConnection(the place of
// the current connection or -1), exec(), then commit choice().
class TfNewConnection : public QDialog
{
    Q_OBJECT

public:
    explicit TfNewConnection(QWidget *parent = nullptr);
    ~TfNewConnection() override;

    // Fills the history from the entries (in document order), newest first,
    // and loads the newest one. Throws ConversionError when that entry is a
    // TCP connection without a numeric port.
    void SetHistory(std::vector<Connection::TNodeHistoryObject> entries);
    // Shows an entry in the controls and makes it the selected one (marked
    // as shown); -1 deselects the history. Throws ConversionError for a TCP
    // entry without a numeric port or a serial entry whose port is no number.
    void LoadConnection(int entry);
    // The first entry, in document order, that holds the current settings;
    // -1 when none does.
    [[nodiscard]] int FindConnection() const;
    // Rebuilds the serial-port list when a device has come or gone since the
    // last build and the dialog is showing; the chosen port stays chosen.
    void RefreshPortList();

    // The entry the dialog shows; -1 for none.
    [[nodiscard]] int SelectedEntry() const { return m_selected; }
    // What the user chose: the settings, whether OK confirmed them, and
    // the marks. Read once the dialog closed.
    [[nodiscard]] Connection::Choice choice() const;

    // The current settings, as the dialog would write them.
    [[nodiscard]] Connection::ConnectionSettings CurrentSettings() const;
    // The port number of the chosen line of the port list; 0 when none is.
    [[nodiscard]] int ChosenPortNumber() const;

protected:
    void showEvent(QShowEvent *event) override;

    // The highest rate that can be typed.
    static constexpr int MaximumBaudRate = 4000000;

private:
    void FormCreate();
    void buildSettingsPanel();
    void buildHistoryPanel();
    void buildButtonPanel();
    void fillPortList();
    // Updates the lines' texts in place; false when the numbers differ.
    bool updatePortList();
    void widenPortPopup();
    void fitToContents();
    void watchDevices();

    void CheckEnDis();
    void ChangeConfiguration();
    void makeBaudRateTypable();
    void showBaudRate(const QString &rate);
    void showSettings(const Connection::ConnectionSettings &settings);
    void bOkClick();
    void cbHistoryClick();
    void bDeviceClick();
    // Chooses the port number of a device path, giving the device a number
    // in the port-mapping folder when none resolves to it yet. Shows why
    // when it cannot.
    void ChooseDevice(const QString &devicePath);
    void DeviceChange();

    void selectHistoryLine(int row);
    void selectPort(int number);
    // Runs a handler of a control's signal, showing what it raises.
    void runHandler(void (TfNewConnection::*handler)());

    // The entry shown, -1 for none; the entries whose mark went.
    int m_selected = -1;
    std::vector<bool> m_unmarked;
    bool PortListStale = false;
    // The history entries in document order, and which one each line of
    // lbHistory shows.
    std::vector<Connection::TNodeHistoryObject> m_history;
    std::vector<std::size_t> m_lines;
    // Loading a node sets several controls; their change handlers wait until
    // all are set.
    int m_loading = 0;
    // Lines selected by the dialog itself are not clicks.
    bool m_selectingLine = false;

    TDeviceWatcher *m_deviceWatcher = nullptr;

    QWidget *Panel1 = nullptr;
    QRadioButton *rbSerialPort = nullptr;
    QGroupBox *gbSerialPort = nullptr;
    QLabel *lCOM = nullptr;
    QComboBox *cbCOM = nullptr;
    QToolButton *bDevice = nullptr;
    QLabel *lBaudRate = nullptr;
    QComboBox *cbBaudRate = nullptr;
    QLabel *lDataBits = nullptr;
    QComboBox *cbDataBits = nullptr;
    QLabel *lParity = nullptr;
    QComboBox *cbParity = nullptr;
    QLabel *lStopBits = nullptr;
    QComboBox *cbStopBits = nullptr;
    QLabel *lFlowControl = nullptr;
    QComboBox *cbFlowControl = nullptr;
    QRadioButton *rbTcpIp = nullptr;
    QGroupBox *gbTcpIp = nullptr;
    QLabel *lHost = nullptr;
    QLineEdit *eHost = nullptr;
    QLabel *lPort = nullptr;
    TIntEdit *iePort = nullptr;
    QWidget *pTop = nullptr;
    QLabel *lHistory = nullptr;
    QListWidget *lbHistory = nullptr;
    QWidget *pBottom = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
};
