/*
 * Clamps sizes and positions that pages ask for into a screen rectangle, one axis at a time, so
 * that no bound can end below its own lower limit.
 */
#include "shell/screen_bounds.h"

#include <algorithm>

namespace ovix {

QSize boundedWindowSize(QSize wanted, const QRect &screen)
{
    // std::max(1, …) keeps the upper bound at 1 or more, so clamp never gets hi below lo on an
    // empty screen. For example, a wanted 5000×0 on a 1920×1080 screen becomes 1920×1.
    return {std::clamp(wanted.width(), 1, std::max(1, screen.width())),
            std::clamp(wanted.height(), 1, std::max(1, screen.height()))};
}

QPoint boundedWindowPosition(QPoint wanted, QSize size, const QRect &screen)
{
    // If the window is wider than the screen, lastX falls back to the left edge, and the window is
    // pinned there. For example, left 0, width 1920 and a window of 800 give lastX 1120.
    const int lastX = std::max(screen.left(), screen.left() + screen.width() - size.width());
    const int lastY = std::max(screen.top(), screen.top() + screen.height() - size.height());
    return {std::clamp(wanted.x(), screen.left(), lastX), std::clamp(wanted.y(), screen.top(), lastY)};
}

QRect boundedChildGeometry(int x, int y, int width, int height, const QRect &screen)
{
    // The corner is in window coordinates, so its lower bound is 0 rather than screen.left().
    const int maxWidth = std::max(0, screen.width());
    const int maxHeight = std::max(0, screen.height());
    return {std::clamp(x, 0, maxWidth), std::clamp(y, 0, maxHeight), std::clamp(width, 0, maxWidth),
            std::clamp(height, 0, maxHeight)};
}

} // namespace ovix
