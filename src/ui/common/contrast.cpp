/*
 * Measures text contrast the WCAG way, from the relative luminance of each colour. It also nudges
 * a colour toward white or black until it reaches a given ratio, or picks black or white when a
 * preferred colour reads too poorly.
 */
#include "contrast.h"

#include <cmath>

namespace {

double Linear(double channel)
{
    // Undoes the sRGB transfer curve on a 0–1 channel: a linear segment near zero, a power curve
    // above it.
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor &first, const QColor &second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // The +0.05 keeps the ratio finite. Black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

namespace {

// In whole 8-bit steps, as the colour is painted.
QColor mixed(const QColor &colour, const QColor &toward, double share)
{
    const QColor a = colour.toRgb();
    const QColor b = toward.toRgb();
    const auto channel = [share](int from, int to) {
        // Rounds per channel. Red 0 mixed halfway toward 255 gives lround(127.5) = 128.
        return int(std::lround(from + (to - from) * share));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

} // namespace

QColor WithContrast(const QColor &colour, const QColor &background, double minimum)
{
    if (ContrastRatio(colour, background) >= minimum)
        return colour;
    const QColor toward =
        RelativeLuminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // The least share that reaches the contrast, found by halving.
    double low = 0.0;
    double high = 1.0;
    // Twelve halvings narrow the share to 1/4096. `high` always holds a share known to reach the
    // minimum, or 1.0.
    for (int step = 0; step < 12; ++step) {
        const double share = (low + high) / 2;
        (ContrastRatio(mixed(colour, toward, share), background) >= minimum ? high : low) = share;
    }
    return mixed(colour, toward, high);
}

QColor ReadableOn(const QColor &background, const QColor &preferred)
{
    if (ContrastRatio(background, preferred) >= ReadableContrast)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a tie, black wins.
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}
