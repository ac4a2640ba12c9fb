#pragma once

#include <QString>
#include <QStringList>

// The shipped language file for the first of the user's interface
// languages (as QLocale::uiLanguages() lists them, "cs-CZ", "en", ...) that
// has one: tt.lng.<code>.xml in `folder`. Empty when none has, so that the
// built-in texts stay.
[[nodiscard]] QString LocaleLanguageFile(const QStringList &uiLanguages, const QString &folder);
