#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ovix {

// System services the pages reach through the shell commands. Operations answer an error text,
// empty on success.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // "granted", "denied" or "default".
    virtual QString notificationPermission() = 0;
    virtual QString showNotification(const QString &title, const QString &body) = 0;
    // A notification that leads somewhere: clicking it hands `tag` to the action handler. Where the
    // desktop offers no actions it is a plain notification.
    virtual QString showActionNotification(const QString &title, const QString &body, const QString &tag)
    {
        (void)tag;
        return showNotification(title, body);
    }
    virtual void setNotificationActionHandler(std::function<void(const QString &tag)> handler) { (void)handler; }
    // The launcher badge; nullopt hides it.
    virtual QString setBadgeCount(std::optional<qint64> count) = 0;
    // Opens a URL with the system's default handler (callers check the scheme first).
    virtual QString openUrl(const QUrl &url) = 0;
    virtual void exitProcess(int code) = 0;
    virtual QString restartProcess() = 0;
};

} // namespace ovix
