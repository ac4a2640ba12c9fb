/*
 * Runs a recording without a window. Start prints a banner, starts the status timer and opens the
 * link. Each chunk that arrives is counted and appended to the recorder as received traffic, and
 * the link is held while the recorder's queue is at HoldBackBytes or more. Link events only
 * rewrite m_linkState, which the periodic status line prints. Stop, or a recorder failure, sets
 * m_stopped and emits finished with an exit code.
 */
#include "headlessrecorder.h"

#include "core/apperror.h"

#include <QDateTime>
#include <QFileInfo>

THeadlessRecorder::THeadlessRecorder(const RecorderSettings &settings, FILE *statusStream,
                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_statusStream(statusStream),
      m_link(std::size_t(HoldBackBytes))
{
    // Single-shot: holdBack() restarts it only while still holding, so a hold is checked again
    // every HoldBackCheckMs until the queue drains below HoldBackBytes.
    m_holdBack.setSingleShot(true);
    m_holdBack.setInterval(HoldBackCheckMs);
    connect(&m_holdBack, &QTimer::timeout, this, &THeadlessRecorder::updateHoldBack);
    m_statusTimer.setInterval(StatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &THeadlessRecorder::printStatus);
    // A write failure ends the run without completing the file. m_stopped then makes a later
    // Stop() return at once and keeps linkEnded from touching m_linkState.
    connect(&m_recorder, &TCaptureRecorder::failed, this, [this](const QString &reason) {
        m_stopped = true;
        m_link.close();
        emit finished(WriteFailed, reason);
    });
    connectLink();
}

void THeadlessRecorder::connectLink()
{
    connect(&m_link, &TLink::bytesArrived, this, [this](const QByteArray &bytes, qint64 time) {
        take(bytes, time);
        // Checked after every chunk, so the link is held as soon as the queue reaches the limit;
        // while held, only the timer's check can release it.
        updateHoldBack();
    });
    connect(&m_link, &TLink::connecting, this,
            [this] { m_linkState = QStringLiteral("connecting"); });
    connect(&m_link, &TLink::opened, this, &THeadlessRecorder::linkOpened);
    connect(&m_link, &TLink::ended, this, &THeadlessRecorder::linkEnded);
    connect(&m_link, &TLink::retryScheduled, this, &THeadlessRecorder::retryScheduled);
    connect(&m_link, &TLink::retryFailed, this, &THeadlessRecorder::retryFailed);
}

void THeadlessRecorder::Start()
{
    m_recorder.Start(m_settings.fileName, m_settings.sizeLimit, m_settings.form);
    // The first status comes after StatusIntervalMs: until then the user
    // sees what runs and how to end it.
    std::fputs(qPrintable(QStringLiteral("Recording %1 to %2; Ctrl+C stops.\n")
                              .arg(Connection::LinkText(m_settings.link),
                                   QFileInfo(m_settings.fileName).absoluteFilePath())),
               m_statusStream);
    std::fflush(m_statusStream);
    m_statusTimer.start();
    // An open that throws is treated as a failed retry: the reason becomes the state, and the link
    // schedules its own next attempt.
    try {
        m_link.open(m_settings.link);
    } catch (const AppError &error) {
        retryFailed(error.message());
        m_link.retryLater();
    }
}

void THeadlessRecorder::linkOpened()
{
    m_linkState = m_link.kind() == Connection::Kind::Serial
                      ? QStringLiteral("open %1").arg(m_link.serialPort().devicePath())
                      : QStringLiteral("connected");
}

// A bad address is caught with the arguments; for TCP this is only a guard.
void THeadlessRecorder::retryFailed(const QString &reason)
{
    m_linkState = m_link.kind() == Connection::Kind::Serial
                      ? QStringLiteral("waiting for the device (%1)").arg(reason)
                      : reason;
}

void THeadlessRecorder::retryScheduled(const QDateTime &nextAttempt)
{
    // Rounded to whole seconds: 1499 ms gives (1499 + 500) / 1000 = 1 s, and 1500 ms gives 2 s.
    const qint64 pauseMs = QDateTime::currentDateTime().msecsTo(nextAttempt);
    m_linkState += QStringLiteral(", next attempt in %1 s").arg((pauseMs + 500) / 1000);
}

bool THeadlessRecorder::holdBack()
{
    // Holds at or over 512 KiB still queued for the writing thread.
    const bool hold = m_recorder.queuedBytes() >= HoldBackBytes;
    if (hold && !m_holdBack.isActive())
        m_holdBack.start();
    return hold;
}

void THeadlessRecorder::updateHoldBack()
{
    m_link.hold(holdBack());
}

void THeadlessRecorder::take(QByteArrayView bytes, qint64 time)
{
    m_bytes += quint64(bytes.size());
    m_recorder.AppendTraffic(bytes, Direction::Rx, time);
}

void THeadlessRecorder::linkEnded(TLink::EndReason reason, int errorCode, const QString &message)
{
    // What waits is the end of this connection's traffic, not the start of
    // the next one's.
    m_recorder.EndTraffic(Direction::Rx, QDateTime::currentMSecsSinceEpoch());
    if (m_stopped)
        return;
    switch (reason) {
    case TLink::EndReason::DeviceVanished:
        m_linkState = QStringLiteral("device vanished %1, waiting for it")
                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        return;
    case TLink::EndReason::PeerClosed:
        m_linkState = QStringLiteral("closed");
        return;
    case TLink::EndReason::Failed:
        m_linkState = QStringLiteral("error %1 %2").arg(errorCode).arg(message);
        return;
    // A close the program asked for leaves the state line as it was.
    case TLink::EndReason::ClosedByUser:
        return;
    }
}

QString THeadlessRecorder::statusLine() const
{
    return QStringLiteral("%1 datagrams, %2 bytes, %3 invalid, %4 bytes in %5; link: %6")
        .arg(m_recorder.datagramCount())
        .arg(m_bytes)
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
    // Set before the link is closed, so linkEnded, whenever it follows, leaves m_linkState alone.
    m_stopped = true;
    m_statusTimer.stop();
    m_link.close();
    // EndTraffic comes before the recorder's Stop, so the bytes still waiting reach the file as a
    // last datagram.
    m_recorder.EndTraffic(Direction::Rx, QDateTime::currentMSecsSinceEpoch());
    m_recorder.Stop();
    printStatus();
    emit finished(Stopped, QString());
}
