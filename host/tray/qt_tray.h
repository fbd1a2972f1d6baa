#pragma once

#include "tray/tray_flash_loop.h"

#include <QIcon>
#include <QMenu>
#include <QObject>

class QAction;
class QSystemTrayIcon;

namespace ovix {

class TrayMenuHandler;

inline constexpr char kTrayNormalIcon[] = ":/tray/tray-normal.png";
inline constexpr char kTrayUnreadIcon[] = ":/tray/tray-unread.png";

// The tray icon and its menu over QSystemTrayIcon. Without a tray host on the desktop the icon
// object is kept (it appears if a tray host shows up) and start-up goes on.
class QtTray : public QObject, public TrayImageSink {
    Q_OBJECT
public:
    explicit QtTray(TrayMenuHandler &handler, QObject *parent = nullptr);
    ~QtTray() override;

    void setNotificationsChecked(bool checked);

    // TrayImageSink, called from the flash loop's thread.
    bool iconExists() override { return true; }
    void setImage(TrayImage image) override;

private:
    TrayMenuHandler &m_handler;
    QMenu m_menu;
    QAction *m_notificationsAction = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    QIcon m_normal;
    QIcon m_alternate;
};

} // namespace ovix
