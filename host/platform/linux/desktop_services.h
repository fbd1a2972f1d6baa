#pragma once

#include "platform/desktop_services.h"
#include "platform/linux/freedesktop_notifier.h"
#include "platform/linux/unity_launcher_badge.h"

#include <QHash>

#include <functional>
#include <memory>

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
    QString showActionNotification(const QString &title, const QString &body, const QString &tag) override;
    void setNotificationActionHandler(std::function<void(const QString &tag)> handler) override;
    QString setBadgeCount(std::optional<qint64> count) override;
    QString openUrl(const QUrl &url) override;
    void exitProcess(int code) override;
    QString restartProcess() override;

private:
    void actionInvoked(quint32 id, const QString &key);

    FreedesktopNotifier m_notifier;
    std::unique_ptr<NotificationActionListener> m_actionListener;
    std::function<void(const QString &tag)> m_actionHandler;
    // The tags of the notifications shown with an action, by the daemon's id (the newest few).
    QHash<quint32, QString> m_tags;
    QList<quint32> m_tagOrder;
    UnityLauncherBadge m_badge;
    std::function<void()> m_beforeRestart;
};

} // namespace ovix
