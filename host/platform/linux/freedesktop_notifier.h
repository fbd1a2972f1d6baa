#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace ovix {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Without a bus
// or a notification daemon the calls answer an error text.
class FreedesktopNotifier {
public:
    explicit FreedesktopNotifier(QString appName);

    // "granted" when a notification service is reachable, else "denied": the desktop has no
    // per-application permission to ask for.
    QString permission() const;
    // Title and body are plain text, shown as they are. `actions` are key/label pairs; `id` gets the
    // daemon's id of the notification. Error text, empty on success.
    QString show(const QString &title, const QString &body, const QStringList &actions = {},
                 quint32 *id = nullptr) const;

private:
    QString m_appName;
};

// Listens for the daemon's ActionInvoked signal (a notification or one of its actions was clicked).
class NotificationActionListener : public QObject {
    Q_OBJECT
public:
    explicit NotificationActionListener(std::function<void(quint32 id, const QString &key)> onInvoked,
                                        QObject *parent = nullptr);

private slots:
    void actionInvoked(uint id, const QString &key);

private:
    std::function<void(quint32, const QString &)> m_onInvoked;
};

} // namespace ovix
