#pragma once

#include "scopedenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

// A pseudo-terminal pair made by socat: COM5 in the mapping folder is the
// port under test, "peer" is the device at the other end.
class PtyPair
{
public:
    PtyPair()
    {
        m_socat.setProcessChannelMode(QProcess::SeparateChannels);
        start();
    }
    ~PtyPair() { stop(); }

    // Waits until socat has made both ends.
    [[nodiscard]] bool waitReady()
    {
        QSignalSpy output(&m_socat, &QProcess::readyReadStandardError);
        QByteArray log;
        while (!log.contains("starting data transfer loop")) {
            if (m_socat.state() == QProcess::NotRunning || !output.wait(5000))
                return false;
            log += m_socat.readAllStandardError();
        }
        return QFileInfo::exists(portLink()) && QFileInfo::exists(peerLink());
    }
    void stop()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.kill();
            m_socat.waitForFinished(5000);
        }
    }
    // Ends socat as a user would, so that it removes both links, as an
    // unplugged adapter's device goes.
    void end()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(5000);
        }
    }
    // Makes both ends (again) under the same link names; waitReady() follows.
    void start()
    {
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("-d"), QStringLiteral("-d"),
                       QStringLiteral("pty,raw,echo=0,link=%1").arg(portLink()),
                       QStringLiteral("pty,raw,echo=0,link=%1").arg(peerLink())});
    }

    [[nodiscard]] QString portLink() const { return m_folder.filePath(QStringLiteral("COM5")); }
    [[nodiscard]] QString peerLink() const { return m_folder.filePath(QStringLiteral("peer")); }
    [[nodiscard]] QString portDevice() const { return QFileInfo(portLink()).symLinkTarget(); }

private:
    QTemporaryDir m_folder;
    // The folder is the mapping folder while the pair lasts.
    ScopedEnvironment m_mapping{"TARVEL_COM_DIR", QFile::encodeName(m_folder.path())};
    QProcess m_socat;
};
