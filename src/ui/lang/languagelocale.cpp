/*
 * Picks the number locale from the current language file's name.
 */
#include "languagelocale.h"

#include "language.h"

#include <QFileInfo>
#include <QRegularExpression>

QLocale LanguageLocale()
{
    static const QRegularExpression fileCode(QStringLiteral("^tt\\.lng\\.([A-Za-z]+)\\.xml$"));
    const QRegularExpressionMatch match =
        fileCode.match(QFileInfo(Language().GetLanguageFileName()).fileName());
    if (!match.hasMatch())
        return QLocale(QLocale::Czech, QLocale::Czechia);
    // For example, "tt.lng.en.xml" gives QLocale("en"); no file or any other name gives Czech.
    return QLocale(match.captured(1));
}
