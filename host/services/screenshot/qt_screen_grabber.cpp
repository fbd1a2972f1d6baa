/*
 * Captures the whole first screen Qt lists as an RGBA8888 image, or answers an error text when
 * there is no GUI application, no screen, or the grab comes back empty.
 */
#include "services/screenshot/qt_screen_grabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace ovix {

ScreenGrab QtScreenGrabber::grabMainScreen()
{
    if (!qGuiApp)
        return {{}, QStringLiteral("获取屏幕信息失败：没有图形界面")};
    // Qt lists the primary screen first.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty() || !screens.first())
        return {{}, QStringLiteral("未检测到可用屏幕")};
    const QPixmap pixels = screens.first()->grabWindow(0);
    if (pixels.isNull())
        return {{}, QStringLiteral("截屏失败：无法读取屏幕 %1 的内容").arg(screens.first()->name())};
    return {pixels.toImage().convertToFormat(QImage::Format_RGBA8888), {}};
}

} // namespace ovix
