#pragma once

#include <QKeyCombination>
#include <QObject>

class QAction;
class QMenu;
class QWidget;
class TTerminalSession;

// The commands that open and close the session's link, with the connection
// dialog and the status bar's connection menu. The session's link events
// (and its running out of memory) become status texts (statusText) and
// message boxes.
class TLinkCommands : public QObject
{
    Q_OBJECT

public:
    // `window` parents the actions, the menu and the dialogs.
    TLinkCommands(TTerminalSession &session, QWidget *window);

    QAction *aConnect = nullptr;
    QAction *aConnectionProperties = nullptr;
    QAction *aDisconnect = nullptr;
    // Alt+C and Alt+D, for the window to carry. Each acts on the link as it
    // is when the key is pressed: Alt+C connects while no link is open,
    // Alt+D disconnects while one is, whatever the File menu last showed.
    QAction *aConnectKey = nullptr;
    QAction *aDisconnectKey = nullptr;
    // The status bar's connection menu, with its items.
    QMenu *pmStatusBarConnection = nullptr;

    // "Automaticky obnovit spojení": the session brings lost links back.
    QAction *aReconnect = nullptr;

    // The status bar's message panel was double-clicked: closes the open
    // link (or stops waiting for a lost one), else reopens the last one,
    // else asks for one.
    void toggleLink();
    // Connecting is offered while no link is open; disconnecting while one
    // is, or while a lost one is waited for.
    [[nodiscard]] bool canConnect() const;
    [[nodiscard]] bool canDisconnect() const;
    // Puts aReconnect into the menu; it shows the session's setting each
    // time the menu opens.
    void addReconnectItem(QMenu *menu);

signals:
    // A text for the status bar's message panel.
    void statusText(const QString &text);

private:
    void buildStatusBarMenu();
    QAction *linkKey(const char *name, QKeyCombination key, QAction *action,
                     bool (TLinkCommands::*offered)() const);
    void connectSessionEvents();
    void connectReconnectEvents();
    // A text that tells how the link ended; a scheduled attempt is told after it.
    void linkEndText(const QString &text);
    void connectMemoryEvents();
    void aConnectionPropertiesExecute();
    void pmStatusBarConnectionPopup();
    void reportFailedOpening(const QString &message, const QString &reason);

    TTerminalSession &m_session;
    QWidget *m_window;
    QAction *pmiConnect = nullptr;
    QAction *pmiDisconnect = nullptr;
    QString m_linkEndText;
};
