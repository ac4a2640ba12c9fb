/*
 * Picks the language file for the user's interface languages. Each entry is cut to a bare
 * lowercase code, and the first code whose tt.lng.<code>.xml exists in the folder wins. English is
 * the fallback, and an empty result when only C or POSIX locales are given.
 */
#include "localelanguage.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString languageCode(const QString &language)
{
    // Cuts at the first '-', then '_', then '.': "cs-CZ" gives "cs", "en_US.UTF-8" gives "en" and
    // "C" gives "c".
    return language.section(u'-', 0, 0).section(u'_', 0, 0).section(u'.', 0, 0).toLower();
}

// No language at all, only the C or POSIX locale.
bool onlyPlainLocale(const QStringList &uiLanguages)
{
    return std::all_of(uiLanguages.begin(), uiLanguages.end(), [](const QString &language) {
        const QString code = languageCode(language);
        return code.isEmpty() || code == u"c" || code == u"posix";
    });
}

QString fileOf(const QString &folder, const QString &code)
{
    QString file = folder + QStringLiteral("/tt.lng.%1.xml").arg(code);
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace

QString LocaleLanguageFile(const QStringList &uiLanguages, const QString &folder)
{
    // An empty list counts as plain too, since all_of holds on no entries, so no English fallback
    // is tried then.
    if (onlyPlainLocale(uiLanguages))
        return {};
    for (const QString &language : uiLanguages) {
        const QString code = languageCode(language);
        if (code.isEmpty())
            continue;
        if (QString file = fileOf(folder, code); !file.isEmpty())
            return file;
    }
    return fileOf(folder, QStringLiteral("en"));
}
