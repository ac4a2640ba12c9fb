#pragma once

#include <QColor>

// How far a text colour stands out against its background: the contrast
// ratio of the two relative luminances, 1 (none) to 21 (black on white).
[[nodiscard]] double ContrastRatio(const QColor &first, const QColor &second);

// The least contrast at which text is taken to read: the minimum for
// large text and controls. The platform's own white on its highlight
// colour lies just above it; black on a dark window colour far below.
inline constexpr double ReadableContrast = 3.0;

// The contrast body text needs (WCAG AA).
inline constexpr double TextContrast = 4.5;

// `colour` when it stands out from `background` by at least `minimum`;
// otherwise the same colour mixed with white (on a dark background) or
// black (on a light one) just as far as it then does, so that it keeps its
// hue: blue stays blue and green green.
[[nodiscard]] QColor WithContrast(const QColor &colour, const QColor &background,
                                  double minimum = TextContrast);

// `preferred` when it reads well on `background`; otherwise black or white,
// whichever stands out more. The program's colours were chosen for a light
// desktop; under a dark palette some backgrounds turn dark.
[[nodiscard]] QColor ReadableOn(const QColor &background, const QColor &preferred);
