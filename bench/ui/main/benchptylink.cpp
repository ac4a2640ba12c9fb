/*
 * Starts socat joining two raw, non-echoing pseudo-terminals, linked as COM5 and peer in the given
 * folder. Construction waits for both links. Destruction ends socat and waits for it to finish.
 */
#include "benchptylink.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

bool SocatInstalled()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        return true;
    std::printf("\nsocat is not installed: no figures.\n");
    return false;
}

BenchPtyLink::BenchPtyLink(const QString &folder) : m_folder(folder)
{
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("pty,raw,echo=0,link=%1").arg(portPath()),
                   QStringLiteral("pty,raw,echo=0,link=%1").arg(peerPath())});
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms for at most 5 s. The constructor returns even when the links never appear,
    // so ready() tells whether the pair exists.
    while (waited.elapsed() < 5000 && !ready())
        QThread::msleep(10);
}

BenchPtyLink::~BenchPtyLink()
{
    m_socat.terminate();
    // A polite terminate gets 3 s before socat is killed.
    if (!m_socat.waitForFinished(3000))
        m_socat.kill();
    m_socat.waitForFinished(3000);
}

bool BenchPtyLink::ready() const
{
    return QFileInfo::exists(portPath()) && QFileInfo::exists(peerPath());
}

QString BenchPtyLink::portPath() const
{
    return m_folder + QStringLiteral("/COM%1").arg(PortNumber);
}

QString BenchPtyLink::peerPath() const
{
    return m_folder + QStringLiteral("/peer");
}
