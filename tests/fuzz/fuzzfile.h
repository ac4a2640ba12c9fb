#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The readers under test take file names: each input is written to a file
// of the given name in a folder of the run's own.
inline QString WriteFuzzInput(QByteArrayView input, const QString &name)
{
    static QTemporaryDir folder;
    QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(input.data(), input.size());
    return path;
}
