/*
 * Turns tray menu choices and icon clicks into window-rule calls, events sent to every page, and
 * desktop actions. The menu list is built once and shared with the tray, which creates its actions
 * from it. The notifications setting lives here and is mirrored to the menu's check mark through a
 * callback.
 */
#include "tray/tray_menu_handler.h"

#include "platform/desktop_services.h"
#include "shell/event_sink.h"
#include "shell/window_rules.h"

namespace ovix {

const QList<TrayMenuEntry> &trayMenuEntries()
{
    // Built on the first call and returned by reference. An empty entry is a separator, and only
    // notifications is checkable.
    static const QList<TrayMenuEntry> entries = {
        {"show", "显示主窗口"},
        {"hide", "隐藏到托盘"},
        {},
        {"check-update", "检查更新"},
        {"notifications", "消息通知", true},
        {},
        {"about", "关于澜歌 IM+"},
        {"quit", "退出"},
    };
    return entries;
}

TrayMenuHandler::TrayMenuHandler(WindowRules &rules, WindowRegistry &windows, EventSink &events,
                                 DesktopServices &desktop, std::function<void(bool)> setNotificationsChecked)
    : m_rules(rules), m_windows(windows), m_events(events), m_desktop(desktop),
      m_setNotificationsChecked(std::move(setNotificationsChecked))
{
}

void TrayMenuHandler::onMenuItem(const QString &id)
{
    // Unknown ids do nothing.
    if (id == "show") {
        m_rules.revealMainWindow();
        m_events.emitToAll("win-show");
    } else if (id == "hide") {
        for (const QString &label : m_windows.windowLabels()) {
            // Only main-family windows are hidden; other windows stay visible.
            if (WindowRules::isMainFamily(label))
                m_windows.hideWindow(label);
        }
        m_events.emitToAll("win-hide");
    } else if (id == "check-update") {
        m_rules.revealMainWindow();
        m_events.emitToAll("tray-check-update");
    } else if (id == "about") {
        m_rules.revealMainWindow();
        m_events.emitToAll("tray-about");
    } else if (id == "notifications") {
        // The setting starts on, so the first choice turns it off. A notification appears only
        // when the setting is turned back on.
        const bool enabled = !m_notifications.load();
        m_notifications.store(enabled);
        if (m_setNotificationsChecked)
            m_setNotificationsChecked(enabled);
        m_events.emitToAll("notification-setting", enabled);
        if (enabled)
            m_desktop.showNotification(QStringLiteral("澜歌 IM+"), QStringLiteral("桌面消息通知已开启"));
    } else if (id == "quit") {
        m_desktop.exitProcess(0);
    }
}

void TrayMenuHandler::onIconClicked()
{
    m_rules.revealMainWindow();
    m_events.emitToAll("win-show");
}

} // namespace ovix
