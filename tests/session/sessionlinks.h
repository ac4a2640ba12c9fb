#pragma once

#include "capture/capturerows.h"
#include "session/terminalsession.h"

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

inline QStringList SessionRows(TTerminalSession &session)
{
    return CaptureRows(session.parser().capture());
}
