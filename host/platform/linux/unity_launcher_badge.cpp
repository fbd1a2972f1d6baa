#include "platform/linux/unity_launcher_badge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace ovix {

UnityLauncherBadge::UnityLauncherBadge(QString desktopFileId)
    : m_appUri(QStringLiteral("application://") + desktopFileId)
{
}

QString UnityLauncherBadge::setCount(std::optional<qint64> count) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("无法连接会话总线：%1").arg(bus.lastError().message());
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/harlume/ovix/launcher"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // A hidden badge still sends a count of 0. Visibility follows count-visible alone, which needs
    // a value above zero, so a count of 0 or below is hidden as well.
    properties.insert(QStringLiteral("count"), count.value_or(0));
    properties.insert(QStringLiteral("count-visible"), count.has_value() && *count > 0);
    signal << m_appUri << properties;
    if (!bus.send(signal))
        return bus.lastError().message();
    return {};
}

} // namespace ovix
