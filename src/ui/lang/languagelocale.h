#pragma once

#include <QLocale>

// The locale that numbers in the program's texts follow: that of the
// loaded language file (tt.lng.<code>.xml), Czech for the built-in texts,
// so that a count reads "2 345" beside Czech words and "2,345" beside
// English ones.
[[nodiscard]] QLocale LanguageLocale();
