#pragma once

#include <QString>
#include <QStringList>

// The shipped language file for the first of the user's interface
// languages (as QLocale::uiLanguages() lists them, "cs-CZ", "en", ...) that
// has one: tt.lng.<code>.xml in `folder`; when none has, the English file.
// Empty under the C and POSIX locales (and when no file is there), so that
// the built-in texts stay.
[[nodiscard]] QString LocaleLanguageFile(const QStringList &uiLanguages, const QString &folder);
