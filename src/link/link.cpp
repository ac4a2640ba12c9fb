#include "link.h"

#include "core/apperror.h"
#include "serialdelivery.h"

#include <QScopedValueRollback>

TLink::TLink(QObject *parent)
    : TLink(TSerialDelivery::QueueLimit, TTcpClient::DefaultQueueLimit, parent)
{}

TLink::TLink(std::size_t queueLimit, QObject *parent) : TLink(queueLimit, queueLimit, parent) {}

TLink::TLink(std::size_t serialQueueLimit, std::size_t tcpQueueLimit, QObject *parent)
    : QObject(parent), AfComPort1(this),
      m_serialDelivery(new TSerialDelivery(AfComPort1, this, serialQueueLimit)),
      ClientSocket1(this, tcpQueueLimit)
{
    connectSerial();
    connectTcp();
    connect(&m_reconnector, &TReconnector::deviceMayBeBack, this, &TLink::retrySerial);
    connect(&m_reconnector, &TReconnector::attemptDue, this, &TLink::retryTcp);
}

TLink::~TLink() = default;

void TLink::connectSerial()
{
    connect(&AfComPort1, &TSerialPort::portOpened, this, [this] {
        m_serialOpen = true;
        takeOpened();
    });
    // An open port closes by itself only when its device is gone (a write
    // found it gone); a port that was not open tells its close all the same.
    connect(&AfComPort1, &TSerialPort::portClosed, this, [this] {
        if (std::exchange(m_serialOpen, false) && !m_closing)
            takeEnd(EndReason::DeviceVanished);
    });
    connect(m_serialDelivery, &TSerialDelivery::bytesArrived, this, &TLink::bytesArrived);
    // Every byte the device sent before its end has been handed over.
    connect(m_serialDelivery, &TSerialDelivery::deviceEnded, &AfComPort1, &TSerialPort::close);
}

void TLink::connectTcp()
{
    connect(&ClientSocket1, &TTcpClient::connecting, this, &TLink::connecting);
    connect(&ClientSocket1, &TTcpClient::connected, this, &TLink::takeOpened);
    connect(&ClientSocket1, &TTcpClient::bytesArrived, this, &TLink::bytesArrived);
    connect(&ClientSocket1, &TTcpClient::lost, this, [this](int code, const QString &reason) {
        takeEnd(code == 0 ? EndReason::PeerClosed : EndReason::Failed, code, reason);
    });
}

void TLink::open(const Connection::ConnectionSettings &settings)
{
    if (isOpen() || isReconnecting())
        close();
    m_settings = settings;
    switch (settings.kind) {
    case Connection::Kind::Serial:
        openSerial();
        return;
    case Connection::Kind::Tcp:
        openTcp();
        return;
    case Connection::Kind::Other:
        break;
    }
    throw AppError(QStringLiteral("A link of an unknown type cannot be opened."));
}

void TLink::openSerial()
{
    ApplyConnectionToPort(AfComPort1, m_settings);
    emit opening();
    AfComPort1.open();
}

// The serial line's numbers do not matter to a TCP link.
void TLink::openTcp()
{
    if (const auto port = Connection::Unreadable(m_settings, u"port"))
        throw Connection::NumberError(*port);
    ClientSocket1.setAddress(m_settings.address);
    ClientSocket1.setPort(m_settings.tcpPort.value_or(DefaultTcpPort));
    emit opening();
    ClientSocket1.open();
}

void TLink::close()
{
    m_reconnector.stop();
    {
        const QScopedValueRollback closing(m_closing, true);
        ClientSocket1.close();
        AfComPort1.close();
    }
    emit ended(EndReason::ClosedByUser, 0, QString());
}

bool TLink::isOpen() const
{
    return AfComPort1.isOpen() || ClientSocket1.isActive();
}

bool TLink::write(QByteArrayView data)
{
    if (AfComPort1.isOpen())
        AfComPort1.write(data);
    return !ClientSocket1.isActive() || ClientSocket1.write(data) >= 0;
}

void TLink::hold(bool held)
{
    ClientSocket1.holdDelivery(held);
    m_serialDelivery->hold(held);
}

std::size_t TLink::queuedBytes() const
{
    return ClientSocket1.queuedBytes() + m_serialDelivery->queuedBytes();
}

void TLink::takeOpened()
{
    m_reconnector.stop();
    emit opened();
}

// The end is told first: whoever hears it still sees whether the attempt
// that failed was one of the link's own.
void TLink::takeEnd(EndReason reason, int errorCode, const QString &message)
{
    emit ended(reason, errorCode, message);
    if (reason != EndReason::ClosedByUser && m_reconnects())
        waitForLink();
}

void TLink::retryLater()
{
    waitForLink();
}

void TLink::waitForLink()
{
    switch (m_settings.kind) {
    case Connection::Kind::Serial:
        m_reconnector.waitForDevice(m_settings.comNumber);
        emit waitingForDevice(m_settings.comNumber);
        return;
    case Connection::Kind::Tcp:
        // A TCP end may be told while the next attempt is already waited
        // for: the wait goes on and its time is told again.
        emit retryScheduled(m_reconnector.scheduleAttempt());
        return;
    case Connection::Kind::Other:
        return;
    }
}

// The port keeps the number and settings it was opened with. A device that
// is there but cannot be opened yet (its permissions not set yet) is tried
// again at the next look.
void TLink::retrySerial()
{
    try {
        AfComPort1.open();
    } catch (const AppError &error) {
        emit retryFailed(error.message());
    }
}

void TLink::retryTcp()
{
    try {
        ClientSocket1.open();
    } catch (const AppError &error) {
        m_reconnector.stop();
        emit retryFailed(error.message());
    }
}
