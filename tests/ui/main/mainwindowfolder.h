#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// For tests that start the real main window in an empty working folder,
// where it reads and writes config.xml.

// Empties the folder and makes it the working folder.
inline void enterEmptyFolder(const QTemporaryDir &dir)
{
    QDir folder(dir.path());
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
    QDir::setCurrent(dir.path());
}

inline void writeConfig(const QByteArray &content)
{
    QFile file(QStringLiteral("config.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

template <typename T = QWidget>
T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}
