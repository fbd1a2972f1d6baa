#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace ovix {

class DesktopServices;
class EventSink;
class WindowRegistry;
class WindowRules;

struct TrayMenuEntry {
    QString id;    // empty for a separator
    QString label;
    bool checkable = false;
};

// The tray menu, top to bottom.
const QList<TrayMenuEntry> &trayMenuEntries();

inline constexpr char kTrayId[] = "ovix-tray";
inline constexpr char kTrayTooltip[] = "澜歌 IM+";

// What the tray's menu items and icon clicks do. Runs on the main thread.
class TrayMenuHandler {
public:
    TrayMenuHandler(WindowRules &rules, WindowRegistry &windows, EventSink &events, DesktopServices &desktop,
                    std::function<void(bool)> setNotificationsChecked);

    void onMenuItem(const QString &id);
    // A left click, on release.
    void onIconClicked();
    bool notificationsEnabled() const { return m_notifications.load(); }

private:
    WindowRules &m_rules;
    WindowRegistry &m_windows;
    EventSink &m_events;
    DesktopServices &m_desktop;
    std::function<void(bool)> m_setNotificationsChecked;
    std::atomic<bool> m_notifications{true};
};

} // namespace ovix
