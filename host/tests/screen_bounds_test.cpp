// What pages ask of window and web-view geometry is brought within the screen before it reaches the window
// system or the engine.
#include "shell/screen_bounds.h"

#include <gtest/gtest.h>

using namespace ovix;

namespace {

const QRect screen{0, 0, 1920, 1080};
const QRect offsetScreen{1920, 100, 1280, 1024}; // a second display to the right, lower down

} // namespace

TEST(ScreenBounds, WindowSizeStaysWithinTheScreen)
{
    const struct {
        QSize wanted;
        QRect area;
        QSize bounded;
    } cases[] = {
        {{800, 600}, screen, {800, 600}},
        {{32767, 32767}, screen, {1920, 1080}},
        {{100000, 500}, offsetScreen, {1280, 500}},
        {{0, -5}, screen, {1, 1}},
        {{800, 600}, QRect(), {1, 1}}, // a screen of no size still gives a window
    };
    for (const auto &c : cases)
        EXPECT_EQ(boundedWindowSize(c.wanted, c.area), c.bounded) << c.wanted.width() << "x" << c.wanted.height();
}

TEST(ScreenBounds, WindowPositionKeepsTheWholeWindowOnTheScreen)
{
    const struct {
        QPoint wanted;
        QSize size;
        QRect area;
        QPoint bounded;
    } cases[] = {
        {{100, 50}, {800, 600}, screen, {100, 50}},
        {{100000, 100000}, {800, 600}, screen, {1120, 480}},
        {{-32767, -1}, {800, 600}, screen, {0, 0}},
        {{0, 0}, {800, 600}, offsetScreen, {1920, 100}},
        {{5000, 5000}, {1280, 1024}, offsetScreen, {1920, 100}}, // as large as the screen: only its corner fits
    };
    for (const auto &c : cases)
        EXPECT_EQ(boundedWindowPosition(c.wanted, c.size, c.area), c.bounded) << c.wanted.x() << "," << c.wanted.y();
}

TEST(ScreenBounds, ChildViewStaysWithinTheScreenSize)
{
    const struct {
        QRect wanted; // x, y, width, height as asked
        QRect bounded;
    } cases[] = {
        {{10, 20, 400, 300}, {10, 20, 400, 300}},
        {{0, 0, 40000, 40000}, {0, 0, 1920, 1080}},
        {{100000, -100000, 0, 0}, {1920, 0, 0, 0}},
        {{-1, -1, -1, -1}, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(boundedChildGeometry(c.wanted.x(), c.wanted.y(), c.wanted.width(), c.wanted.height(), screen),
                  c.bounded);
    }
}
