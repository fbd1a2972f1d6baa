#include "platform/linux/freedesktop_notifier.h"

#include "app/identity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace ovix {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 3000;

// A service with "body-markup" reads the body as a subset of HTML: message text such as "<b>x</b>" would
// be shown bold or, with images allowed, load a picture. Only such a service gets the body escaped; for the
// others escaping would show the entities themselves.
bool readsBodyAsMarkup(QDBusConnection &bus)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities"));
    const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    return answer.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString appName) : m_appName(std::move(appName)) {}

QString FreedesktopNotifier::permission() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return QStringLiteral("denied");
    const auto registered = bus.interface()->isServiceRegistered(kService);
    if (registered.isValid() && registered.value())
        return QStringLiteral("granted");
    const auto activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService) ? QStringLiteral("granted")
                                                                             : QStringLiteral("denied");
}

QString FreedesktopNotifier::show(const QString &title, const QString &body, const QStringList &actions,
                                  quint32 *id) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("无法连接会话总线：%1").arg(bus.lastError().message());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QString text = readsBodyAsMarkup(bus) ? body.toHtmlEscaped() : body;
    // The theme icon and the menu entry (ovix-im.desktop) of the installed package: daemons group and label
    // the notifications by the entry.
    const QString entry = QString::fromLatin1(identity::kExecutableName);
    const QVariantMap hints{{QStringLiteral("desktop-entry"), entry}};
    call << m_appName << quint32(0) << entry << title << text << actions << hints << qint32(-1);
    const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        return answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
    if (id)
        *id = answer.arguments().isEmpty() ? 0 : answer.arguments().constFirst().toUInt();
    return {};
}

NotificationActionListener::NotificationActionListener(
    std::function<void(quint32 id, const QString &key)> onInvoked, QObject *parent)
    : QObject(parent), m_onInvoked(std::move(onInvoked))
{
    // From whichever daemon owns the name: the ids it answers are the only thing acted on.
    QDBusConnection::sessionBus().connect(QString(), kPath, kService, QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

void NotificationActionListener::actionInvoked(uint id, const QString &key)
{
    if (m_onInvoked)
        m_onInvoked(id, key);
}

} // namespace ovix
