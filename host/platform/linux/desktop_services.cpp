/*
 * Wires the Linux desktop services to the freedesktop notifier, the launcher badge,
 * QDesktopServices and the Qt application. Notifications shown with an action are remembered by
 * the daemon's id together with their tag, and only the newest 50 are kept. A click on the default
 * action hands the tag to the handler once. Restart runs the hook, starts a detached copy with the
 * same arguments and then exits through the event loop.
 */
#include "platform/linux/desktop_services.h"

#include "app/identity.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QTimer>

namespace ovix {

LinuxDesktopServices::LinuxDesktopServices(std::function<void()> beforeRestart)
    : m_notifier(QString::fromUtf8(identity::kDisplayName)),
      m_badge(QString::fromLatin1(identity::kExecutableName) + QStringLiteral(".desktop")),
      m_beforeRestart(std::move(beforeRestart))
{
}

QString LinuxDesktopServices::notificationPermission()
{
    return m_notifier.permission();
}

QString LinuxDesktopServices::showNotification(const QString &title, const QString &body)
{
    return m_notifier.show(title, body);
}

namespace {
constexpr qsizetype kKeptTags = 50;
// The freedesktop key of the action taken when the notification itself is clicked.
const QString kDefaultAction = QStringLiteral("default");
} // namespace

QString LinuxDesktopServices::showActionNotification(const QString &title, const QString &body, const QString &tag)
{
    quint32 id = 0;
    // One action is registered under the default key, so a click on the notification itself
    // triggers it.
    const QString error = m_notifier.show(title, body, {kDefaultAction, QStringLiteral("打开")}, &id);
    // Without an id from the daemon a later click cannot be matched, so nothing is recorded and
    // success is returned.
    if (!error.isEmpty() || id == 0)
        return error;
    m_tags.insert(id, tag);
    m_tagOrder.append(id);
    // Drops the oldest first: at 51 entries the first id leaves both the order list and the hash.
    while (m_tagOrder.size() > kKeptTags)
        m_tags.remove(m_tagOrder.takeFirst());
    return {};
}

void LinuxDesktopServices::setNotificationActionHandler(std::function<void(const QString &tag)> handler)
{
    m_actionHandler = std::move(handler);
    // The listener is made only once; later calls just replace the handler it reaches through
    // `this`.
    if (!m_actionListener)
        m_actionListener = std::make_unique<NotificationActionListener>(
            [this](quint32 id, const QString &key) { actionInvoked(id, key); });
}

void LinuxDesktopServices::actionInvoked(quint32 id, const QString &key)
{
    // Only notifications this process showed, each acted on once.
    const auto found = m_tags.constFind(id);
    if (found == m_tags.constEnd() || key != kDefaultAction)
        return;
    const QString tag = found.value();
    m_tags.remove(id);
    m_tagOrder.removeAll(id);
    if (m_actionHandler)
        m_actionHandler(tag);
}

QString LinuxDesktopServices::setBadgeCount(std::optional<qint64> count)
{
    return m_badge.setCount(count);
}

QString LinuxDesktopServices::openUrl(const QUrl &url)
{
    if (!QDesktopServices::openUrl(url))
        return QStringLiteral("系统无法打开 %1").arg(url.toDisplayString());
    return {};
}

void LinuxDesktopServices::exitProcess(int code)
{
    // Leave the event loop after the current call has answered.
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

QString LinuxDesktopServices::restartProcess()
{
    if (m_beforeRestart)
        m_beforeRestart();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        return QStringLiteral("无法重新启动程序");
    // Deferred, so the empty success text still reaches the caller before the process leaves.
    exitProcess(0);
    return {};
}

} // namespace ovix
