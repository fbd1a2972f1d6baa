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
    exitProcess(0);
    return {};
}

} // namespace ovix
