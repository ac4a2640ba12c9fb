#pragma once

#include "capture/capture.h"
#include "capture/capturerows.h"
#include "session/capturesubscription.h"
#include "session/terminalsession.h"

#include <QDateTime>
#include <QTcpServer>

// Connection nodes in a session's configuration, and what a session shows.

inline pugi::xml_node TcpNode(TTerminalSession &session, quint16 port, const char *type = "TCP")
{
    pugi::xml_node node = session.config().root().append_child("connection");
    node.append_attribute("type") = type;
    node.append_attribute("ip") = "127.0.0.1";
    node.append_attribute("port") = port;
    return node;
}

// COM5 at 19200 baud, the port of a PtyPair.
inline pugi::xml_node SerialNode(TTerminalSession &session)
{
    pugi::xml_node node = session.config().root().append_child("connection");
    node.append_attribute("type") = "serial";
    node.append_attribute("port") = "5";
    node.append_attribute("baudrate") = "19200";
    return node;
}

// A port on the loopback where nothing listens: connecting is refused.
inline quint16 ClosedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

inline QString NodeStatus(const pugi::xml_node &node)
{
    return QString::fromUtf8(node.attribute("status").value());
}

// A session with a capture subscribed to it, as a window has one.
class CapturedSession : public TTerminalSession
{
public:
    CapturedSession() { SubscribeCapture(*this, capture); }

    TCapture capture;
};

inline QStringList SessionRows(const CapturedSession &session)
{
    return CaptureRows(session.capture.datagrams());
}

// Bytes handed to the session as received ones are, cut by the splitter's
// rules: the session's way in for bytes that no link carries.
inline void Receive(TTerminalSession &session, QByteArrayView bytes)
{
    session.LoadData(bytes, Direction::Rx, QDateTime::currentMSecsSinceEpoch());
}

// Bytes that become one received datagram, as an injecting program hands
// them over.
inline void ReceiveDatagram(TTerminalSession &session, QByteArrayView bytes)
{
    session.TakeInjectedMessage(QByteArray(1, '\1') + bytes.toByteArray());
}
