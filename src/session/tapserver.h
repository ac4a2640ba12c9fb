#pragma once

#include "capture/captureencoder.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class DatagramBatch;
class QLocalSocket;
class TPrivateSocketServer;

// Lets Wireshark watch a running window, whose device cannot be opened a
// second time: every live datagram the window logs, in both directions,
// goes as pcapng to each program connected to the tap socket (the file's
// head when it connects, then the datagrams as they come). Only programs of
// this user connect. A client that does not keep up is let go rather than
// held in memory; nothing waits for one.
class TTapServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaximumClients = 8;
    // A client with more than this waiting to be written to it is let go.
    static constexpr qint64 MaximumBacklog = qint64(16) << 20;

    explicit TTapServer(QObject *parent = nullptr);
    ~TTapServer() override;

    // tarvel-terminal-tap.sock beside the injection socket.
    [[nodiscard]] static QString defaultPath();

    // Returns false, with the reason in errorString(), when it cannot listen
    // (another window taps already, say).
    bool listen(const QString &path = defaultPath());
    [[nodiscard]] const QString &errorString() const;
    [[nodiscard]] int clientCount() const;

    // Sends the live datagrams of the batch to every client.
    void Append(const DatagramBatch &batch);

private:
    void takeClient(QLocalSocket *socket);
    void send(QLocalSocket *socket, const QByteArray &bytes);

    TPrivateSocketServer *m_sockets;
    CaptureEncoder m_encoder{CaptureForm::Pcapng};
    QByteArray m_packets;
};
