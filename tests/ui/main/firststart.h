#pragma once

#include <QRect>
#include <QScreen>

#include <algorithm>

// Where a first start puts the main window, frame included: the design size
// 966 x 701, shrunk to the part of the screen that windows may take, centred
// on the screen with each half truncated on its own, and moved inside that
// part.
inline QRect firstStartBounds(const QScreen *screen)
{
    const QRect whole = screen->geometry();
    const QRect usable = screen->availableGeometry();
    const QSize size = QSize(966, 701).boundedTo(usable.size());
    QRect bounds(whole.left() + whole.width() / 2 - size.width() / 2,
                 whole.top() + whole.height() / 2 - size.height() / 2, size.width(), size.height());
    bounds.moveLeft(std::clamp(bounds.left(), usable.left(), usable.right() + 1 - size.width()));
    bounds.moveTop(std::clamp(bounds.top(), usable.top(), usable.bottom() + 1 - size.height()));
    return bounds;
}
