#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace ovix {

// Sizes and positions come from pages; the window system and the web engine fail on absurd ones (a view of
// 40000 × 40000 pixels never paints, 100000 pixels crash). Everything a page asks for is brought within the
// screen first.

// The screen assumed when none is known (no display yet).
inline constexpr QRect kFallbackScreen{0, 0, 3840, 2160};

// Each side within [1, the screen's side].
QSize boundedWindowSize(QSize wanted, const QRect &screen);
// The top-left corner that keeps a window of `size` wholly on the screen, as near `wanted` as possible.
QPoint boundedWindowPosition(QPoint wanted, QSize size, const QRect &screen);
// A child web view in window coordinates: its size within the screen's, its corner within
// [0, the screen's side] on each axis.
QRect boundedChildGeometry(int x, int y, int width, int height, const QRect &screen);

} // namespace ovix
