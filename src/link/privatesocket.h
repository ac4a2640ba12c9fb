#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Local sockets that only programs of this user reach: the injection socket
// and the tap. They live in one private folder: the user's runtime folder
// ($XDG_RUNTIME_DIR, or the one Qt makes when that is not set), else, when
// there is no usable runtime folder, /tmp/tarvel-terminal-<uid>.
[[nodiscard]] QString PrivateSocketFolder();

// Listens on a socket file for this user only (mode 0600), in a private
// folder: a real folder (no symbolic link) of this user that no one else
// may enter; a missing folder is created so (0700). A socket file left by a
// crashed instance (nobody accepts on it) is replaced; one that another
// running program answers on, one of another user, or a file that is no
// socket is left alone. Clients of other users, and those beyond the
// limit, are disconnected as soon as they connect. Once listening, the
// server keeps its socket: should it stop listening (the system out of file
// descriptors, the socket file removed), it listens again as soon as it
// can. Closing the server removes its socket file.
class TPrivateSocketServer : public QObject
{
    Q_OBJECT

public:
    // `takenText` says that another instance of the program listens on the
    // path, which it holds as %1.
    TPrivateSocketServer(int maximumClients, QString takenText, QObject *parent = nullptr);
    ~TPrivateSocketServer() override;

    // Returns false, with the reason in errorString(), when it cannot listen.
    bool listen(const QString &path);
    void close();
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] QString path() const;
    // Why the server does not listen: the last listen() failed, or listening
    // again after its socket was lost has failed so far. Empty while it
    // listens.
    [[nodiscard]] const QString &errorString() const { return m_errorString; }

    [[nodiscard]] const std::vector<QLocalSocket *> &clients() const { return m_clients; }
    // Disconnects the client and deletes its socket later.
    void dropClient(QLocalSocket *socket);

    // A client of this user connected; its socket is this server's child.
    std::function<void(QLocalSocket *socket)> onClient;

private:
    bool startListening(const QString &path);
    void keepListening();
    void takeClient(quintptr descriptor);

    int m_maximumClients;
    QString m_takenText;
    QLocalServer *m_server;
    QTimer *m_watch;
    QString m_path; // while the server is meant to listen
    QString m_errorString;
    std::vector<QLocalSocket *> m_clients;
};

// Connects the socket to the server on the path, only when the socket file
// and the program accepting on it are this user's: a socket of another user
// could be a stranger's trap. `noServerText` names what was looked for
// ("No running Tarvel Terminal") in the reasons. Returns false with the
// reason in *whyNot when it cannot.
bool ConnectToPrivateSocket(QLocalSocket &socket, const QString &path, int timeoutMs,
                            const QString &noServerText, QString *whyNot);
