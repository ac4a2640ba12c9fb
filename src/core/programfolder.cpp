/*
 * Locates the program's data folder and resolves stored file names against it.
 */
#include "programfolder.h"

#include "installlayout_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramFolder()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString installed = executableFolder + QStringLiteral("/" TARVEL_DATA_FROM_PROGRAM);
    if (QFileInfo(installed).isDir())
        return QDir(installed).canonicalPath() + u'/';
    return executableFolder + u'/';
}

QString ResolveProgramPath(const QString &storedName)
{
    QString name = storedName;
    name.replace(u'\\', u'/');
    // Only names that began with a backslash count as program-relative: "\cfg\a.ini" becomes
    // ProgramFolder() + "cfg/a.ini", while "/cfg/a.ini" stays absolute.
    if (name.startsWith(u'/') && !storedName.startsWith(u'/'))
        return ProgramFolder() + name.sliced(1);
    return name;
}
