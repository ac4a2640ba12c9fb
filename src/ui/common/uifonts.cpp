/*
 * Builds the windows' fonts from fixed families at pixel sizes rather than point sizes, so they do
 * not scale with screen resolution.
 */
#include "uifonts.h"

namespace {

// The windows' own font size, in pixels.
constexpr int WindowPixels = 11;

QFont PixelFont(const QString &family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QFont UiFont::Window()
{
    return Sans(WindowPixels);
}

QFont UiFont::Sans(int pixels, bool bold)
{
    return PixelFont(QStringLiteral("Liberation Sans"), pixels, bold);
}

QFont UiFont::Mono(int pixels, bool bold)
{
    return PixelFont(QStringLiteral("Liberation Mono"), pixels, bold);
}

QFont UiFont::Wide(int pixels)
{
    return PixelFont(QStringLiteral("DejaVu Sans"), pixels, false);
}
