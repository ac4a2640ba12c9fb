/*
 * Watches /dev and the port-mapping folder, or the nearest existing folder above it, and turns
 * each burst of directory events into one changed() signal. Every directoryChanged restarts a
 * single-shot timer, so changed() fires only after SettleMs pass without events. Before it fires,
 * the watched set is rebuilt, so a mapping folder made or removed meanwhile is picked up.
 */
#include "devicewatcher.h"

#include "portmapping.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

// The folder itself, or the nearest one above it that exists; empty when none does.
QString nearestExistingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    // Climbs one level per round; at "/" the parent equals the folder, so the loop ends with an
    // empty string instead of spinning.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        folder = parent == folder ? QString() : parent;
    }
    return folder;
}

} // namespace

TDeviceWatcher::TDeviceWatcher(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // The mapping folder may have been made (or removed) meanwhile.
        watchFolders();
        emit changed();
    });
    watchFolders();
}

void TDeviceWatcher::watchFolders()
{
    QStringList folders{QStringLiteral("/dev")};
    const QString mapping = nearestExistingFolder(PortMappingFolder());
    if (!mapping.isEmpty() && !folders.contains(mapping))
        folders.append(mapping);
    // Folders no longer wanted are dropped first, and a folder already watched is never added
    // again, so repeated calls keep the watch set exact.
    const QStringList watched = m_watcher->directories();
    for (const QString &folder : watched) {
        if (!folders.contains(folder))
            m_watcher->removePath(folder);
    }
    for (const QString &folder : std::as_const(folders)) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            m_watcher->addPath(folder);
    }
}
