#pragma once

#include "session/terminalsession.h"
#include "ui/main/mainwindow.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// Opens the window's link to a TCP server on the loopback through a new
// connection node of the given type. Returns the server's end once both ends
// are connected, else null.
inline QTcpSocket *OpenTcpLink(TfMainTarvelTerm &window, QTcpServer &server,
                               pugi::xml_node *createdNode = nullptr, const char *type = "tcp")
{
    pugi::xml_node node = window.config().root().append_child("connection");
    node.append_attribute("type") = type;
    node.append_attribute("ip") = "127.0.0.1";
    node.append_attribute("port") = server.serverPort();
    if (createdNode)
        *createdNode = node;
    window.session().OpenConnection(node);
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
        return nullptr;
    QTcpSocket *peer = server.nextPendingConnection();
    return QTest::qWaitFor([&] { return window.session().isLinkOpen(); }, 5000) ? peer : nullptr;
}
