#include "headlessrecorder.h"

#include "core/apperror.h"

#include <QDateTime>

THeadlessRecorder::THeadlessRecorder(const RecorderSettings &settings, FILE *statusStream,
                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_statusStream(statusStream),
      m_tcp(nullptr, std::size_t(HoldBackBytes))
{
    m_holdBack.setSingleShot(true);
    m_holdBack.setInterval(HoldBackCheckMs);
    connect(&m_holdBack, &QTimer::timeout, this, &THeadlessRecorder::updateHoldBack);
    m_statusTimer.setInterval(StatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &THeadlessRecorder::printStatus);
    connect(&m_recorder, &TCaptureRecorder::failed, this, [this](const QString &reason) {
        m_stopped = true;
        m_serial.close();
        m_tcp.close();
        emit finished(WriteFailed, reason);
    });
    if (m_settings.link.kind == Connection::Kind::Tcp)
        connectTcp();
    else
        connectSerial();
}

void THeadlessRecorder::connectSerial()
{
    ApplyConnectionToPort(m_serial, m_settings.link);
    m_serial.setReadsItself(true);
    connect(&m_serial, &TSerialPort::portOpened, this, [this] {
        m_linkState = QStringLiteral("open %1").arg(m_serial.devicePath());
        startSerialReader();
    });
    connect(&m_serial, &TSerialPort::portClosed, this, [this] {
        // Every byte the reader took is queued before the end.
        m_serialReader.reset();
        linkEnded();
    });
    connect(&m_reconnector, &TReconnector::deviceMayBeBack, this, &THeadlessRecorder::openSerial);
}

void THeadlessRecorder::connectTcp()
{
    m_tcp.setAddress(m_settings.link.address);
    m_tcp.setPort(m_settings.link.tcpPort.value_or(0));
    connect(&m_tcp, &TTcpClient::bytesArrived, this, [this](const QByteArray &bytes, qint64 time) {
        take(bytes, time);
        updateHoldBack();
    });
    connect(&m_tcp, &TTcpClient::connecting, this,
            [this] { m_linkState = QStringLiteral("connecting"); });
    connect(&m_tcp, &TTcpClient::connected, this, [this] {
        m_reconnector.stop();
        m_linkState = QStringLiteral("connected");
    });
    connect(&m_tcp, &TTcpClient::disconnected, this, &THeadlessRecorder::linkEnded);
    connect(&m_tcp, &TTcpClient::errorOccurred, this, [this](int code, const QString &reason) {
        m_linkState = QStringLiteral("error %1 %2").arg(code).arg(reason);
        linkEnded();
    });
    connect(&m_reconnector, &TReconnector::attemptDue, this, &THeadlessRecorder::openTcp);
}

void THeadlessRecorder::Start()
{
    m_recorder.Start(m_settings.fileName, m_settings.sizeLimit);
    m_statusTimer.start();
    if (m_settings.link.kind == Connection::Kind::Tcp)
        openTcp();
    else
        openSerial();
}

void THeadlessRecorder::openSerial()
{
    if (m_stopped)
        return;
    try {
        m_serial.open();
        m_reconnector.stop();
    } catch (const AppError &error) {
        m_linkState = QStringLiteral("waiting for the device (%1)").arg(error.message());
        waitForDevice();
    }
}

void THeadlessRecorder::waitForDevice()
{
    // A device that is there but cannot be opened is tried on every look.
    if (!m_reconnector.isActive())
        m_reconnector.waitForDevice(m_settings.link.comNumber);
}

void THeadlessRecorder::startSerialReader()
{
    const quint64 run = ++m_serialRun;
    m_serialReader = std::make_unique<TSerialReader>(
        m_serial.takeReadDescriptor(),
        [this](QByteArrayView bytes) { take(bytes, QDateTime::currentMSecsSinceEpoch()); },
        [this, run] {
            QMetaObject::invokeMethod(
                this, [this, run] { serialLost(run); }, Qt::QueuedConnection);
        },
        [this] { return m_recorder.queuedBytes() < HoldBackBytes; });
}

void THeadlessRecorder::serialLost(quint64 run)
{
    if (run == m_serialRun && m_serialReader)
        m_serial.close();
}

void THeadlessRecorder::openTcp()
{
    if (m_stopped)
        return;
    try {
        m_tcp.open();
    } catch (const AppError &error) {
        // A bad address is caught with the arguments; this is only a guard.
        m_linkState = error.message();
        scheduleTcpRetry();
    }
}

void THeadlessRecorder::scheduleTcpRetry()
{
    if (m_stopped)
        return;
    // The end of a connection may be told twice (an error, then the close).
    const QDateTime attempt = m_reconnector.scheduleAttempt();
    if (attempt == m_nextAttempt)
        return;
    m_nextAttempt = attempt;
    const qint64 pauseMs = QDateTime::currentDateTime().msecsTo(attempt);
    m_linkState += QStringLiteral(", next attempt in %1 s").arg((pauseMs + 500) / 1000);
}

bool THeadlessRecorder::holdBack()
{
    const bool hold = m_recorder.queuedBytes() >= HoldBackBytes;
    if (hold && !m_holdBack.isActive())
        m_holdBack.start();
    return hold;
}

void THeadlessRecorder::updateHoldBack()
{
    m_tcp.holdDelivery(holdBack());
}

void THeadlessRecorder::take(QByteArrayView bytes, qint64 time)
{
    // On the serial reader's thread for a serial link.
    m_bytes += quint64(bytes.size());
    m_recorder.AppendTraffic(bytes, Direction::Rx, time);
}

void THeadlessRecorder::linkEnded()
{
    // What waits is the end of this connection's traffic, not the start of
    // the next one's.
    m_recorder.EndTraffic(Direction::Rx, QDateTime::currentMSecsSinceEpoch());
    if (m_stopped)
        return;
    if (m_settings.link.kind == Connection::Kind::Tcp) {
        if (m_linkState == u"connected" || m_linkState == u"connecting")
            m_linkState = QStringLiteral("closed");
        scheduleTcpRetry();
    } else if (!m_reconnector.isActive()) {
        m_linkState = QStringLiteral("device vanished %1, waiting for it")
                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        waitForDevice();
    }
}

QString THeadlessRecorder::statusLine() const
{
    return QStringLiteral("%1 datagrams, %2 bytes, %3 invalid, %4 bytes in %5; link: %6")
        .arg(m_recorder.datagramCount())
        .arg(m_bytes.load())
        .arg(m_recorder.invalidCount())
        .arg(m_recorder.fileSize())
        .arg(m_settings.fileName, m_linkState);
}

void THeadlessRecorder::printStatus()
{
    std::fputs(qPrintable(statusLine() + u'\n'), m_statusStream);
    std::fflush(m_statusStream);
}

void THeadlessRecorder::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_reconnector.stop();
    m_statusTimer.stop();
    m_serial.close();
    m_tcp.close();
    m_recorder.EndTraffic(Direction::Rx, QDateTime::currentMSecsSinceEpoch());
    m_recorder.Stop();
    printStatus();
    emit finished(Stopped, QString());
}
