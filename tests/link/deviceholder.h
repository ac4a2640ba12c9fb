#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

// Waits up to 10 s until the process holds the device open (or, with
// `open` false, no longer does), as its descriptors in /proc show.
[[nodiscard]] inline bool WaitHolding(qint64 processId, const QString &device, bool open = true)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(processId));
    const QDeadlineTimer deadline(10000);
    do {
        const QFileInfoList files = descriptors.entryInfoList(QDir::AllEntries | QDir::System);
        const bool holding = std::any_of(files.begin(), files.end(), [&](const QFileInfo &file) {
            return file.symLinkTarget() == device;
        });
        if (holding == open)
            return true;
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    return false;
}
