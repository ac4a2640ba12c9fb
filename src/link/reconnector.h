#pragma once

#include "core/clock.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <chrono>

class TDeviceWatcher;

// Says when to try a lost link again; the link (TLink) does the trying. A
// serial link waits for its device to be there again, looked for on every
// change of the device folders and at least every DevicePollMs. A TCP link
// is tried after pauses that grow with every failure, up to the last one,
// which then repeats.
class TReconnector : public QObject
{
    Q_OBJECT

public:
    // The pauses between TCP attempts, in pause units.
    static constexpr std::array<int, 6> PauseSteps = {1, 2, 4, 8, 16, 30};
    static constexpr std::chrono::milliseconds DefaultPauseUnit{1000};
    static constexpr int DevicePollMs = 1000;

    explicit TReconnector(QObject *parent = nullptr);
    explicit TReconnector(TClock &clock, QObject *parent = nullptr);

    // Waits for the device of the serial port number; deviceMayBeBack()
    // whenever its path exists.
    void waitForDevice(int comNumber);
    // Waits the next pause, then attemptDue(); returns when that will be. A
    // wait already running goes on unchanged and its time is returned.
    QDateTime scheduleAttempt();
    // Ends the waiting, and starts the pauses from the shortest again.
    void stop();
    // Waiting for a device, for the next attempt, or for one that is due.
    [[nodiscard]] bool isActive() const { return m_active; }

    // Tests shorten the pauses.
    void setPauseUnit(std::chrono::milliseconds unit) { m_pauseUnit = unit; }
    [[nodiscard]] std::chrono::milliseconds pauseUnit() const { return m_pauseUnit; }
    // The pause before attempt number `failures` + 1.
    [[nodiscard]] std::chrono::milliseconds pauseAfter(int failures) const;

signals:
    void deviceMayBeBack();
    void attemptDue();

private:
    void pollDevice();
    void lookForDevice();

    std::chrono::milliseconds m_pauseUnit = DefaultPauseUnit;
    bool m_active = false;
    int m_failures = 0;
    QDateTime m_nextAttempt;
    TAlarm *m_attemptAlarm;
    int m_comNumber = 0;
    bool m_waitingForDevice = false;
    TAlarm *m_devicePoll;
    // Made while waiting for a device only: it watches whole folders.
    TDeviceWatcher *m_watcher = nullptr;
};
