/*
 * Times reconnection with two alarms from the given clock: one for the pauses between attempts,
 * one that polls for a serial device. waitForDevice() also makes a device watcher whose change
 * signal and the poll both lead to lookForDevice(), which emits deviceMayBeBack() while the mapped
 * path exists. scheduleAttempt() arms the attempt alarm with a pause that grows with each call.
 * stop() clears both waits and the failure count, and lets the watcher go.
 */
#include "reconnector.h"

#include "devicewatcher.h"
#include "portmapping.h"

#include <QFileInfo>

#include <utility>

TReconnector::TReconnector(QObject *parent) : TReconnector(SystemClock(), parent) {}

TReconnector::TReconnector(TClock &clock, QObject *parent)
    : QObject(parent), m_attemptAlarm(clock.newAlarm(this)), m_devicePoll(clock.newAlarm(this))
{
    connect(m_attemptAlarm, &TAlarm::rang, this, &TReconnector::attemptDue);
    connect(m_devicePoll, &TAlarm::rang, this, &TReconnector::pollDevice);
}

std::chrono::milliseconds TReconnector::pauseAfter(int failures) const
{
    // Out-of-range counts are clamped, so with the default unit, 0 failures gives 1000 ms, 3 gives
    // 8000 ms, and 9 (or any beyond 5) gives 30000 ms.
    const auto step = std::size_t(qBound(0, failures, int(PauseSteps.size()) - 1));
    return PauseSteps.at(step) * m_pauseUnit;
}

void TReconnector::waitForDevice(int comNumber)
{
    // Clears any TCP wait and failure count before the device wait begins.
    stop();
    m_active = true;
    m_comNumber = comNumber;
    if (!m_watcher) {
        m_watcher = new TDeviceWatcher(this);
        connect(m_watcher, &TDeviceWatcher::changed, this, &TReconnector::lookForDevice);
    }
    m_waitingForDevice = true;
    m_devicePoll->start(std::chrono::milliseconds(DevicePollMs));
}

void TReconnector::pollDevice()
{
    // Rearmed before looking, so a receiver of deviceMayBeBack() that calls stop() also ends the
    // polling.
    m_devicePoll->start(std::chrono::milliseconds(DevicePollMs));
    lookForDevice();
}

void TReconnector::lookForDevice()
{
    // The watcher is deleted later, so one of its signals may still come after stop().
    if (!m_waitingForDevice)
        return;
    const QString path = SerialPortPath(m_comNumber);
    if (!path.isEmpty() && QFileInfo::exists(path))
        emit deviceMayBeBack();
}

QDateTime TReconnector::scheduleAttempt()
{
    if (!m_attemptAlarm->isActive()) {
        // The count is read before it grows, so the first attempt waits PauseSteps[0] units.
        const std::chrono::milliseconds pause = pauseAfter(m_failures++);
        m_active = true;
        m_nextAttempt = QDateTime::currentDateTime().addMSecs(pause.count());
        m_attemptAlarm->start(pause);
    }
    return m_nextAttempt;
}

void TReconnector::stop()
{
    m_active = false;
    m_failures = 0;
    m_attemptAlarm->stop();
    m_waitingForDevice = false;
    m_devicePoll->stop();
    // Stopping may come from within the watcher's own signal.
    if (m_watcher)
        std::exchange(m_watcher, nullptr)->deleteLater();
}
