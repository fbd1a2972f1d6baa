/*
 * Compares the two tray icon resources pixel by pixel, and checks the tray menu's ids, labels,
 * check marks and order.
 */
#include "tray/qt_tray.h"
#include "tray/tray_menu_handler.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace ovix;

TEST(TrayIcons, AlternateDiffersOnlyByARedDotInTheLowerRightCorner)
{
    const QImage normal = QImage(kTrayNormalIcon).convertToFormat(QImage::Format_ARGB32);
    const QImage unread = QImage(kTrayUnreadIcon).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(normal.size(), QSize(32, 32));
    ASSERT_EQ(unread.size(), QSize(32, 32));
    int red = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The corner is the 12 by 12 block starting at (20,20); everywhere else the two icons
            // must match exactly.
            const bool inCorner = x >= 20 && y >= 20;
            if (!inCorner)
                EXPECT_EQ(normal.pixel(x, y), unread.pixel(x, y)) << x << "," << y;
            const QColor c = unread.pixelColor(x, y);
            if (inCorner && c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
    }
    // More than 30 strongly red pixels in that corner count as a visible dot.
    EXPECT_GT(red, 30) << "the dot must be visible";
}

TEST(TrayMenu, IdsLabelsAndOrder)
{
    QStringList rows;
    for (const TrayMenuEntry &entry : trayMenuEntries())
        rows << (entry.id.isEmpty() ? QStringLiteral("-") : entry.id + "=" + entry.label + (entry.checkable ? "[x]" : ""));
    EXPECT_EQ(rows.join(" | ").toStdString(),
              "show=显示主窗口 | hide=隐藏到托盘 | - | check-update=检查更新 | notifications=消息通知[x] | - | "
              "about=关于澜歌 IM+ | quit=退出");
}
