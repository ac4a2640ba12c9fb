#include "localelanguage.h"

#include <QFileInfo>

QString LocaleLanguageFile(const QStringList &uiLanguages, const QString &folder)
{
    for (const QString &language : uiLanguages) {
        const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (code.isEmpty())
            continue;
        QString file = folder + QStringLiteral("/tt.lng.%1.xml").arg(code);
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}
