/*
 * Builds the link commands, their shortcut keys and the status bar's connection menu, and turns
 * the session's signals into status texts and message boxes. Connect and Disconnect go straight to
 * the session. The properties action runs the connection dialog, writes its choice into the
 * configuration and opens a confirmed connection. The text telling how a link ended is kept, so
 * that a later reconnect announcement can repeat it.
 */
#include "linkcommands.h"

#include "link/connectionchoice.h"
#include "newconnection.h"
#include "session/terminalsession.h"
#include "ui/common/actionitem.h"
#include "ui/common/messagebox.h"
#include "ui/common/namedobject.h"
#include "ui/common/waitcursor.h"
#include "ui/lang/messagekeys.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace {

// The error number users know from other terminals, and in brackets what it
// means on this system.
QString tcpErrorText(int code, const QString &reason)
{
    // The translated message's %d becomes the code; a non-empty reason follows in brackets, and an
    // empty one adds nothing.
    QString text = GetText(Messages::TCPError).replace(u"%d"_s, QString::number(code));
    if (!reason.isEmpty())
        text += u" ("_s + reason + u')';
    return text;
}

} // namespace

// Parented to the window, so this object goes when the window goes, as the window-parented actions
// do.
TLinkCommands::TLinkCommands(TTerminalSession &session, QWidget *window)
    : QObject(window), m_session(session), m_window(window)
{
    aConnect = named(new QAction(u"Připojit"_s, window), "aConnect");
    aConnectionProperties =
        named(new QAction(u"Vlastnosti spojení..."_s, window), "aConnectionProperties");
    aDisconnect = named(new QAction(u"Odpojit"_s, window), "aDisconnect");
    connect(aConnect, &QAction::triggered, &m_session, &TTerminalSession::Connect);
    connect(aConnectionProperties, &QAction::triggered, this,
            &TLinkCommands::aConnectionPropertiesExecute);
    connect(aDisconnect, &QAction::triggered, &m_session, &TTerminalSession::Disconnect);
    // The shortcut actions are made after the actions they trigger, and the menu after both.
    // Session events are connected last, since they use aConnectionProperties.
    aConnectKey = linkKey("aConnectKey", Qt::ALT | Qt::Key_C, aConnect, &TLinkCommands::canConnect);
    aDisconnectKey =
        linkKey("aDisconnectKey", Qt::ALT | Qt::Key_D, aDisconnect, &TLinkCommands::canDisconnect);
    aReconnect = named(new QAction(u"Automaticky obnovit spojení"_s, window), "aReconnect");
    aReconnect->setCheckable(true);
    aReconnect->setChecked(true);
    // Starts checked; each click passes its new checked state to the session's setAutoReconnect.
    connect(aReconnect, &QAction::triggered, &m_session, &TTerminalSession::setAutoReconnect);
    buildStatusBarMenu();
    connectSessionEvents();
}

// The menu items' enabling follows the link only when the menu opens; the
// key looks at the link itself each time it is pressed.
QAction *TLinkCommands::linkKey(const char *name, QKeyCombination key, QAction *action,
                                bool (TLinkCommands::*offered)() const)
{
    auto *shortcut = named(new QAction(m_window), name);
    shortcut->setShortcut(QKeySequence(key));
    connect(shortcut, &QAction::triggered, this, [this, action, offered] {
        if ((this->*offered)())
            action->trigger();
    });
    return shortcut;
}

bool TLinkCommands::canConnect() const
{
    return !m_session.isLinkOpen();
}

bool TLinkCommands::canDisconnect() const
{
    return m_session.isLinkOpen() || m_session.isReconnecting();
}

void TLinkCommands::addReconnectItem(QMenu *menu)
{
    menu->addAction(aReconnect);
    // The check mark is reset from the session each time the menu opens, rather than kept from the
    // last click.
    connect(menu, &QMenu::aboutToShow, this,
            [this] { aReconnect->setChecked(m_session.isAutoReconnect()); });
}

void TLinkCommands::buildStatusBarMenu()
{
    pmStatusBarConnection = named(new QMenu(m_window), "pmStatusBarConnection");
    pmiConnect = AddActionItem(pmStatusBarConnection, "pmiConnect", aConnect);
    AddActionItem(pmStatusBarConnection, "pmiConnectionProperities", aConnectionProperties);
    // The operating system offers no serial-port settings dialog here, so
    // the item stays hidden.
    QAction *pmiSerialPortProperitiesAPI =
        named(pmStatusBarConnection->addAction(u"Vlastnosti sériového portu"_s),
              "pmiSerialPortProperitiesAPI");
    pmiSerialPortProperitiesAPI->setVisible(false);
    // pmiConnect and pmiDisconnect are kept so that pmStatusBarConnectionPopup can enable them.
    pmiDisconnect = AddActionItem(pmStatusBarConnection, "pmiDisconnect", aDisconnect);
    connect(pmStatusBarConnection, &QMenu::aboutToShow, this,
            &TLinkCommands::pmStatusBarConnectionPopup);
}

void TLinkCommands::connectSessionEvents()
{
    using Session = TTerminalSession;
    connect(&m_session, &Session::serialOpening, this,
            [this](int comNumber) { emit statusText(u"opening comport COM%1"_s.arg(comNumber)); });
    connect(&m_session, &Session::serialOpened, this,
            [this](const QString &summary, const QString &device) {
                emit statusText(summary + u" — "_s + device);
            });
    connect(&m_session, &Session::tcpConnecting, this,
            [this] { emit statusText(GetText(Messages::Connecting)); });
    connect(&m_session, &Session::tcpConnected, this, [this](const QString &address, int port) {
        emit statusText(u"TCP: %1:%2"_s.arg(address).arg(port));
    });
    // Both ways a link ends pass through linkEndText, which keeps the text for reconnectScheduled
    // to repeat before the time of the next attempt.
    connect(&m_session, &Session::linkClosed, this,
            [this] { linkEndText(GetText(Messages::NoActivePort)); });
    connect(&m_session, &Session::tcpError, this,
            [this](int code, const QString &reason) { linkEndText(tcpErrorText(code, reason)); });
    connectReconnectEvents();
    connect(&m_session, &Session::openingFailed, this,
            [this](Session::LinkKind kind, const QString &reason) {
                // The failure message is chosen by the link's kind: one text for a serial port,
                // another for any other kind.
                reportFailedOpening(GetText(kind == Session::LinkKind::Serial
                                                ? Messages::ExceptionSerailConnect
                                                : Messages::ExceptionTcpConnect),
                                    reason);
            });
    // When the session asks for a connection, the dialog opens exactly as it does from the menu
    // item.
    connect(&m_session, &Session::connectionRequested, aConnectionProperties, &QAction::trigger);
    connectMemoryEvents();
}

void TLinkCommands::connectReconnectEvents()
{
    using Session = TTerminalSession;
    connect(&m_session, &Session::serialVanished, this,
            [this](int comNumber, const QDateTime &when) {
                // %d becomes the port number and %s the time the device vanished, as hours,
                // minutes and seconds.
                emit statusText(GetText(Messages::DeviceVanished)
                                    .replace(u"%d"_s, QString::number(comNumber))
                                    .replace(u"%s"_s, when.toString(u"HH:mm:ss"_s)));
            });
    connect(&m_session, &Session::reconnectScheduled, this, [this](const QDateTime &next) {
        // After a TCP error, for example, the panel reads that error text, then "; ", then the
        // next-attempt message with its time.
        emit statusText(
            m_linkEndText + u"; "_s +
            GetText(Messages::NextAttempt).replace(u"%s"_s, next.toString(u"HH:mm:ss"_s)));
    });
}

void TLinkCommands::linkEndText(const QString &text)
{
    m_linkEndText = text;
    emit statusText(text);
}

// Told in the status bar and in a message. The message waits for the event
// loop: the session reports from the middle of taking bytes in.
void TLinkCommands::connectMemoryEvents()
{
    using Session = TTerminalSession;
    connect(
        &m_session, &Session::memoryExhausted, this,
        [this](std::size_t budgetBytes) {
            // Integer division gives whole megabytes, rounded down: a budget of 256000000 bytes
            // reads 256, and one under 1000000 reads 0.
            const QString text = GetText(Messages::MemoryExhausted)
                                     .replace(u"%s"_s, QString::number(budgetBytes / 1000000));
            emit statusText(text);
            ShowMessage(m_window, text);
        },
        Qt::QueuedConnection);
    connect(&m_session, &Session::memoryRecovered, this,
            [this] { emit statusText(GetText(Messages::MemoryRecovered)); });
    connect(&m_session, &Session::notSentLinkLost, this,
            [this] { emit statusText(GetText(Messages::NotSentLinkLost)); });
    connect(
        &m_session, &Session::sendRefused, this,
        [this](qint64 unsentBytes) {
            const QString text =
                GetText(Messages::SendRefused).replace(u"%d"_s, QString::number(unsentBytes));
            emit statusText(text);
            ShowMessage(m_window, text);
        },
        Qt::QueuedConnection);
}

// The user is told why, and lands in the connection dialog to mend it.
void TLinkCommands::reportFailedOpening(const QString &message, const QString &reason)
{
    // The reason follows after a blank line. Triggering the action then runs
    // aConnectionPropertiesExecute before this returns.
    ShowMessage(m_window, message + u"\n\n"_s + reason);
    aConnectionProperties->trigger();
}

// The dialog works on the history as values; what it returns is written into
// the configuration here, and the confirmed connection opened.
void TLinkCommands::aConnectionPropertiesExecute()
{
    const pugi::xml_node root = m_session.config().root();
    std::unique_ptr<TfNewConnection> dialog;
    // An entry the dialog cannot show is reported; the dialog opens all the same.
    {
        // The wait cursor covers building the dialog and reading the history, and ends before the
        // dialog is shown.
        const WaitCursor busy;
        dialog = std::make_unique<TfNewConnection>(m_window);
        RunReportingErrors(m_window, [&] { dialog->SetHistory(Connection::HistoryEntries(root)); });
    }
    RunReportingErrors(m_window, [&] {
        // The session's current connection is looked up in the history, so that the dialog opens
        // showing it when it is listed there.
        dialog->LoadConnection(Connection::HistoryIndexOf(root, m_session.currentConnection()));
    });
    dialog->exec();
    // The choice is copied out before the dialog is destroyed. CommitChoice runs for a cancelled
    // dialog too; only a confirmed choice opens the node it returns.
    const Connection::Choice choice = dialog->choice();
    dialog.reset();
    const pugi::xml_node chosen =
        Connection::CommitChoice(root, choice, QDateTime::currentDateTime());
    if (choice.confirmed)
        m_session.OpenConnection(chosen);
}

void TLinkCommands::toggleLink()
{
    m_session.ToggleLink();
}

void TLinkCommands::pmStatusBarConnectionPopup()
{
    pmiConnect->setEnabled(canConnect());
    pmiDisconnect->setEnabled(canDisconnect());
    // The default item is Disconnect whenever disconnecting is offered, otherwise Connect.
    pmStatusBarConnection->setDefaultAction(canDisconnect() ? pmiDisconnect : pmiConnect);
}
