#pragma once

#include <QString>

namespace ovix {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Without a bus
// or a notification daemon the calls answer an error text.
class FreedesktopNotifier {
public:
    explicit FreedesktopNotifier(QString appName);

    // "granted" when a notification service is reachable, else "denied": the desktop has no
    // per-application permission to ask for.
    QString permission() const;
    // Title and body are plain text, shown as they are. Error text, empty on success.
    QString show(const QString &title, const QString &body) const;

private:
    QString m_appName;
};

} // namespace ovix
