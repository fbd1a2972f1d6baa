/*
 * Builds the tray icon and its context menu from trayMenuEntries, and passes menu actions and
 * primary clicks to TrayMenuHandler. Both images are decoded once in the constructor. setImage,
 * called from the flash loop's thread, queues the swap to this object's thread, so the icon is
 * changed only there.
 */
#include "tray/qt_tray.h"

#include "tray/tray_menu_handler.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QtDebug>

namespace ovix {

namespace {

// An unreadable resource yields a null QIcon, which setImage skips, so the current image stays.
QIcon loadIcon(const char *resource)
{
    QImage image(QString::fromLatin1(resource));
    if (image.isNull())
        return {}; // treated as absent
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QtTray::QtTray(TrayMenuHandler &handler, QObject *parent)
    : QObject(parent), m_handler(handler), m_normal(loadIcon(kTrayNormalIcon)),
      m_alternate(loadIcon(kTrayUnreadIcon))
{
    for (const TrayMenuEntry &entry : trayMenuEntries()) {
        if (entry.id.isEmpty()) {
            m_menu.addSeparator();
            continue;
        }
        QAction *action = m_menu.addAction(entry.label);
        action->setObjectName(entry.id);
        // The checkable entry starts checked, matching the handler's initial notifications
        // setting, and its action is kept for later updates.
        if (entry.checkable) {
            action->setCheckable(true);
            action->setChecked(true);
            m_notificationsAction = action;
        }
        connect(action, &QAction::triggered, this, [this, id = entry.id] { m_handler.onMenuItem(id); });
    }

    m_icon = new QSystemTrayIcon(m_normal, this);
    m_icon->setObjectName(kTrayId);
    m_icon->setToolTip(QString::fromUtf8(kTrayTooltip));
    m_icon->setContextMenu(&m_menu); // opens on the secondary click only
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_handler.onIconClicked();
    });
    // A missing tray only warns; the icon is still shown.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qWarning().noquote() << "[tray] 没有可用的系统托盘，托盘图标将在托盘出现后显示";
    m_icon->show();
}

QtTray::~QtTray()
{
    // The menu is a member destroyed before QObject deletes the child icon, so the icon must stop
    // pointing at it first.
    m_icon->setContextMenu(nullptr);
}

void QtTray::setNotificationsChecked(bool checked)
{
    if (m_notificationsAction)
        m_notificationsAction->setChecked(checked);
}

void QtTray::setImage(TrayImage image)
{
    QMetaObject::invokeMethod(
        this,
        [this, image] {
            const QIcon &icon = image == TrayImage::Alternate ? m_alternate : m_normal;
            if (!icon.isNull())
                m_icon->setIcon(icon);
        },
        Qt::QueuedConnection);
}

} // namespace ovix
