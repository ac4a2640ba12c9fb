#include "terminalsession.h"

#include "core/apperror.h"
#include "core/bytenotation.h"
#include "core/xmlattribute.h"
#include "link/injectionserver.h"

TTerminalSession::TTerminalSession(QObject *parent)
    : QObject(parent), m_parser(std::make_unique<TTarvelParser>()), AfComPort1(this),
      ClientSocket1(this)
{
    connectPortEvents();
    connectSocketEvents();
}

TTerminalSession::~TTerminalSession() = default;

void TTerminalSession::connectPortEvents()
{
    connect(&AfComPort1, &TSerialPort::portOpened, this, [this] {
        emit serialOpened(AfComPort1.summary());
        SetConnectionStatus(QStringLiteral("ok"));
        SaveConfig();
    });
    connect(&AfComPort1, &TSerialPort::portClosed, this, &TTerminalSession::linkClosed);
    connect(&AfComPort1, &TSerialPort::dataReceived, this,
            [this] { takeReceived(AfComPort1.readAll()); });
}

void TTerminalSession::connectSocketEvents()
{
    connect(&ClientSocket1, &TTcpClient::connecting, this, [this] {
        emit tcpConnecting();
        SaveConfig();
    });
    connect(&ClientSocket1, &TTcpClient::connected, this, [this] {
        emit tcpConnected(ClientSocket1.peerAddress(), ClientSocket1.peerPort());
        SetConnectionStatus(QStringLiteral("ok"));
        SaveConfig();
    });
    connect(&ClientSocket1, &TTcpClient::disconnected, this, &TTerminalSession::linkClosed);
    connect(&ClientSocket1, &TTcpClient::errorOccurred, this, [this](int code) {
        emit tcpError(code);
        SetConnectionStatus(QStringLiteral("error"));
    });
    connect(&ClientSocket1, &TTcpClient::dataReceived, this,
            [this] { takeReceived(ClientSocket1.readAll()); });
}

void TTerminalSession::takeReceived(const QByteArray &bytes)
{
    m_parser->ProcessData(bytes, Direction::Rx, false);
    emit received(bytes.size());
}

void TTerminalSession::SaveConfig()
{
    try {
        m_config.save();
    } catch (const AppError &error) {
        emit configSaveFailed(error.message());
    } catch (const std::exception &error) {
        emit configSaveFailed(QString::fromLocal8Bit(error.what()));
    }
}

void TTerminalSession::SetConnectionStatus(const QString &status)
{
    if (CurrentConnection)
        WriteAttribute(CurrentConnection, "status", status);
}

void TTerminalSession::OpenConnection(const pugi::xml_node &node)
{
    CurrentConnection = node;
    Disconnect();
    if (!node)
        return;
    const QString type = ReadAttribute(node, "type", QStringLiteral("?")).toString().toUpper();
    if (type == u"SERIAL")
        openSerial(node);
    else if (type == u"TCP")
        openTcp(node);
}

void TTerminalSession::openSerial(const pugi::xml_node &node)
{
    try {
        ApplyConnectionToPort(AfComPort1, node);
        SetConnectionStatus(QStringLiteral("connecting"));
        emit serialOpening(AfComPort1.comNumber());
        AfComPort1.open();
    } catch (const AppError &error) {
        SetConnectionStatus(QStringLiteral("error"));
        emit openingFailed(LinkKind::Serial, error.message());
    }
}

void TTerminalSession::openTcp(const pugi::xml_node &node)
{
    try {
        ClientSocket1.setAddress(ReadAttribute(node, "ip", QString()).toString());
        ClientSocket1.setPort(VariantToInt(ReadAttribute(node, "port", 2048)));
        SetConnectionStatus(QStringLiteral("connecting"));
        ClientSocket1.open();
    } catch (const AppError &error) {
        SetConnectionStatus(QStringLiteral("error"));
        emit openingFailed(LinkKind::Tcp, error.message());
    }
}

bool TTerminalSession::isLinkOpen() const
{
    return AfComPort1.isOpen() || ClientSocket1.isActive();
}

void TTerminalSession::Connect()
{
    if (CurrentConnection)
        OpenConnection(CurrentConnection);
    else
        emit connectionRequested();
}

void TTerminalSession::Disconnect()
{
    const bool socketConnected = ClientSocket1.isActive();
    // A connection still being set up is given up as well, so that it
    // cannot come alive beside the next link.
    ClientSocket1.close();
    if (!socketConnected)
        AfComPort1.close();
    if (AfComPort1.isOpen())
        AfComPort1.close();
}

void TTerminalSession::ToggleLink()
{
    if (ClientSocket1.isActive())
        ClientSocket1.close();
    else if (AfComPort1.isOpen())
        AfComPort1.close();
    else
        Connect();
}

void TTerminalSession::SendData(QByteArrayView data, bool force)
{
    if (AfComPort1.isOpen())
        AfComPort1.write(data);
    if (ClientSocket1.isActive())
        ClientSocket1.write(data);
    m_parser->ProcessData(data, Direction::Tx, force);
}

void TTerminalSession::SendLine(const QString &line)
{
    FlushReceived();
    SendData(TextToBytes(line), true);
}

void TTerminalSession::FlushReceived()
{
    m_parser->ProcessData({}, Direction::Rx, true);
}

void TTerminalSession::TakeInjectedMessage(QByteArrayView message)
{
    if (message.isEmpty())
        return;
    const Direction direction = message.front() == 1 ? Direction::Rx : Direction::Tx;
    m_parser->ProcessData(message.sliced(1), direction, true);
}

bool TTerminalSession::StartInjectionServer(const QString &path)
{
    if (!m_injectionServer) {
        m_injectionServer = new TInjectionServer(this);
        m_injectionServer->onMessage = [this](QByteArrayView message) {
            TakeInjectedMessage(message);
        };
    }
    return m_injectionServer->listen(path);
}

void TTerminalSession::Clear()
{
    m_parser->Clear();
}
