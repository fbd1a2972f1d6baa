#pragma once

#include "platform/desktop_services.h"
#include "platform/linux/freedesktop_notifier.h"
#include "platform/linux/unity_launcher_badge.h"

#include <functional>

namespace ovix {

// The desktop services on Linux: freedesktop notifications, the Unity launcher badge, xdg-open
// (through QDesktopServices) and the process itself.
class LinuxDesktopServices : public DesktopServices {
public:
    // `beforeRestart` runs before a new instance is started (it must release the single-instance
    // name, or the new process would hand over to this one and exit).
    explicit LinuxDesktopServices(std::function<void()> beforeRestart);

    QString notificationPermission() override;
    QString showNotification(const QString &title, const QString &body) override;
    QString setBadgeCount(std::optional<qint64> count) override;
    QString openUrl(const QUrl &url) override;
    void exitProcess(int code) override;
    QString restartProcess() override;

private:
    FreedesktopNotifier m_notifier;
    UnityLauncherBadge m_badge;
    std::function<void()> m_beforeRestart;
};

} // namespace ovix
