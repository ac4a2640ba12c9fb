#pragma once

#include <QFont>

// The fonts of the program's windows. The windows were laid out for fonts
// that Linux does not have and replaces by others of other widths; these
// families come with every Debian desktop (fonts-liberation, fonts-dejavu)
// and are sized in pixels, so captions measure the same on every screen.
namespace UiFont {
// The windows' own font: "Liberation Sans" has the widths of Arial.
[[nodiscard]] QFont Window();
// A sans-serif font of that many pixels.
[[nodiscard]] QFont Sans(int pixels, bool bold = false);
// A monospaced font of that many pixels ("Liberation Mono").
[[nodiscard]] QFont Mono(int pixels, bool bold = false);
// A wide sans-serif font of that many pixels ("DejaVu Sans"), for the
// packet editor's rows.
[[nodiscard]] QFont Wide(int pixels);
} // namespace UiFont
