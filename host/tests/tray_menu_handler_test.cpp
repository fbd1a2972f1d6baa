/*
 * Drives TrayMenuHandler through WindowRules, using fake windows, a fake desktop, and an event
 * sink that logs every event it is asked to emit to all windows. A StateRegistry holds the shared
 * TrayFlashState. Each test judges the notification switch, hiding, the items that reveal the main
 * window, icon clicks and quit by the logs and flags they leave.
 */
#include "app/state_registry.h"
#include "fake_window_shell.h"
#include "shell/event_sink.h"
#include "shell/window_rules.h"
#include "tray/tray_flash_state.h"
#include "tray/tray_menu_handler.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace ovix;
using ovix::testing::FakeDesktop;
using ovix::testing::FakeWindowShell;

namespace {

class RecordingEvents : public EventSink {
public:
    void emitToAll(const QString &event, const QJsonValue &payload) override
    {
        // A null payload logs only the event name; any other payload is logged as a boolean, which
        // is enough for the notification setting.
        log << (payload.isNull() ? event : event + "=" + (payload.toBool() ? "true" : "false"));
    }
    bool emitTo(const QString &, const QString &, const QJsonValue &) override { return true; }
    QStringList log;
};

struct Tray {
    FakeWindowShell windows;
    FakeDesktop desktop;
    RecordingEvents events;
    StateRegistry states;
    BackgroundWorkers workers;
    std::shared_ptr<TrayFlashState> flash = std::make_shared<TrayFlashState>();
    // Members are built in declaration order, so rules and handler only refer to members declared
    // above them.
    WindowRules rules{windows, states, workers};
    QList<bool> checkMarks;
    // The callback records each check mark the handler sets on the notifications entry.
    TrayMenuHandler handler{rules, windows, events, desktop, [this](bool checked) { checkMarks << checked; }};

    // Registers the shared flash state in the registry that the rules were given.
    Tray() { states.manage(flash, "TrayFlashState"); }
};

} // namespace

TEST(TrayMenuHandler, NotificationSwitchTogglesEmitsAndConfirmsOnlyWhenTurnedOn)
{
    Tray tray;
    EXPECT_TRUE(tray.handler.notificationsEnabled());
    tray.handler.onMenuItem("notifications");
    tray.handler.onMenuItem("notifications");
    EXPECT_EQ(tray.events.log, (QStringList{"notification-setting=false", "notification-setting=true"}));
    EXPECT_EQ(tray.checkMarks, (QList<bool>{false, true}));
    // A desktop notice appears only when notifications are turned on; turning them off emits the
    // event without a notice.
    EXPECT_EQ(tray.desktop.log, QStringList{"notify 澜歌 IM+ / 桌面消息通知已开启"});
}

TEST(TrayMenuHandler, HideHidesOnlyMainFamilyWindows)
{
    Tray tray;
    for (const char *label : {"main_login", "about", "main"})
        tray.windows.addWindow(label);
    // Clears the entries left by creating the windows, so only the hide calls remain in the log.
    tray.windows.takeLog();
    tray.handler.onMenuItem("hide");
    // Only windows in the main family are hidden, so about stays visible.
    EXPECT_EQ(tray.windows.takeLog(), (QStringList{"hide main_login", "hide main"}));
    EXPECT_TRUE(tray.windows.visible("about"));
    EXPECT_EQ(tray.events.log, QStringList{"win-hide"});
}

TEST(TrayMenuHandler, RevealingItemsStopFlashingThenEmitTheirEvent)
{
    const std::pair<const char *, const char *> items[] = {
        {"show", "win-show"}, {"check-update", "tray-check-update"}, {"about", "tray-about"}};
    for (const auto &[item, event] : items) {
        // A fresh Tray for each item keeps one item's events and flash changes out of the next
        // item's checks.
        Tray tray;
        tray.windows.addWindow("main");
        tray.windows.hideWindow("main");
        tray.flash->flashing = true;
        tray.handler.onMenuItem(item);
        EXPECT_TRUE(tray.windows.visible("main")) << item;
        EXPECT_FALSE(tray.flash->flashing.load()) << item;
        EXPECT_EQ(tray.events.log, QStringList{event}) << item;
    }
}

TEST(TrayMenuHandler, IconClickRebuildsAClosedMainWindowAndQuitExitsWithZero)
{
    Tray tray;
    tray.flash->flashing = true;
    tray.handler.onIconClicked();
    // Waits for the workers before checking, since the main window is rebuilt through them.
    tray.workers.waitForAll();
    EXPECT_TRUE(tray.windows.windowLabels().contains("main"));
    EXPECT_FALSE(tray.flash->flashing.load());
    EXPECT_EQ(tray.events.log, QStringList{"win-show"});

    // An unknown id must leave the desktop untouched.
    tray.handler.onMenuItem("unknown-id");
    EXPECT_TRUE(tray.desktop.log.isEmpty());
    tray.handler.onMenuItem("quit");
    EXPECT_EQ(tray.desktop.log, QStringList{"exit 0"});
}
