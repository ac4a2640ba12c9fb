#pragma once

#include <QObject>
#include <QTimer>

class QFileSystemWatcher;

// Tells when serial devices may have come or gone: device nodes appear in
// /dev, and the port-mapping folder names more. A mapping folder that does
// not exist yet is watched through the nearest folder above it that does,
// until it appears.
class TDeviceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TDeviceWatcher(QObject *parent = nullptr);

    // Device nodes come and go in bursts (a USB adapter brings several, and
    // the system sets their permissions just after); one change() follows a
    // burst, this long after its last event.
    static constexpr int SettleMs = 100;

signals:
    void changed();

private:
    void watchFolders();

    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
};
