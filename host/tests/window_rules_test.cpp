/*
 * Drives WindowRules against a fake shell that logs each window operation as a line such as "hide
 * main". Each test builds a fresh Rules fixture, adds windows, clears the log with takeLog,
 * applies one rule and compares the log. Rebuilding the main window and watching for the login
 * window run on BackgroundWorkers, so tests settle or poll before reading the log.
 */
#include "app/state_registry.h"
#include "fake_window_shell.h"
#include "shell/window_rules.h"
#include "tray/tray_flash_state.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace ovix;
using namespace std::chrono_literals;
using ovix::testing::FakeWindowShell;

namespace {

// Members are built in declaration order, so `rules` must stay last because it holds references to
// the shell, registry and workers. Its error callback runs from a failed rebuild on a worker
// thread, hence the mutex around `errors`.
struct Rules {
    FakeWindowShell windows;
    StateRegistry states;
    BackgroundWorkers workers;
    // Registered with `states` in the constructor, which is how the rules reach the flag that
    // these tests set and read.
    std::shared_ptr<TrayFlashState> flash = std::make_shared<TrayFlashState>();
    QStringList errors;
    std::mutex errorsMutex;
    WindowRules rules{windows, states, workers, WindowRuleTimings{5ms, 10, 20ms}, [this](const QString &line) {
                          std::lock_guard lock(errorsMutex);
                          errors << line;
                      }};

    Rules() { states.manage(flash, "TrayFlashState"); }

    // Waits for the workers (rebuild, watcher) to finish.
    void settle() { workers.waitForAll(); }
};

// Polls every 2 ms for up to 3 s, then checks once more so a condition met at the deadline still
// counts.
bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 3000)
        std::this_thread::sleep_for(2ms);
    return condition();
}

} // namespace

TEST(WindowRules, ClosingTheOnlyMainFamilyWindowHidesIt)
{
    Rules r;
    r.windows.addWindow("main");
    r.windows.addChild("browser_page_1", "main");
    r.windows.takeLog();
    // A lone main-family window is only hidden, so its child views are left open.
    EXPECT_EQ(r.rules.onCloseRequested("main"), CloseDecision::HideInstead);
    EXPECT_FALSE(r.windows.visible("main"));
    EXPECT_EQ(r.windows.takeLog(), QStringList{"hide main"}) << "children stay while the window only hides";
}

TEST(WindowRules, MainFamilyWindowClosesWhenAnotherWindowExists)
{
    Rules r;
    r.windows.addWindow("main_login");
    r.windows.addWindow("main");
    r.windows.addChild("login_help", "main_login");
    r.windows.addChild("browser_page_1", "main");
    r.windows.takeLog();
    // main_login may close because main still exists, and only its own child view closes with it.
    EXPECT_EQ(r.rules.onCloseRequested("main_login"), CloseDecision::Close);
    EXPECT_EQ(r.windows.takeLog(), QStringList{"close-view login_help"});
}

TEST(WindowRules, OtherWindowsCloseWithTheirChildViewsEvenWhenAlone)
{
    Rules r;
    r.windows.addWindow("about");
    r.windows.addChild("a1", "about");
    r.windows.addChild("a2", "about");
    r.windows.failingViews << "a1";
    r.windows.takeLog();
    // Windows outside the main family close even when alone. A child view that fails to close does
    // not stop the next one.
    EXPECT_EQ(r.rules.onCloseRequested("about"), CloseDecision::Close);
    EXPECT_EQ(r.windows.takeLog(), (QStringList{"close-view a1", "close-view a2"}))
        << "a view that fails to close is skipped, the rest still close";
}

TEST(WindowRules, FocusGainedStopsFlashingFocusLostDoesNot)
{
    Rules r;
    r.flash->flashing = true;
    r.rules.onFocusChanged(false);
    EXPECT_TRUE(r.flash->flashing.load());
    r.rules.onFocusChanged(true);
    EXPECT_FALSE(r.flash->flashing.load());
}

TEST(WindowRules, RevealShowsUnminimizesAndFocusesEveryMainFamilyWindow)
{
    Rules r;
    r.windows.addWindow("main_login");
    r.windows.addWindow("about");
    r.windows.addWindow("main");
    r.flash->flashing = true;
    r.windows.takeLog();
    // Every main-family window is shown, unminimized and focused in creation order, while about is
    // left alone. A true return means no rebuild was needed.
    EXPECT_TRUE(r.rules.revealMainWindow());
    EXPECT_FALSE(r.flash->flashing.load());
    EXPECT_EQ(r.windows.takeLog(), (QStringList{"show main_login", "unminimize main_login", "focus main_login",
                                                 "show main", "unminimize main", "focus main"}));
    r.settle();
    EXPECT_TRUE(r.windows.takeLog().isEmpty()) << "nothing is rebuilt while a main window exists";
}

TEST(WindowRules, RevealWithoutMainWindowClosesBrowserPagesThenRebuildsMain)
{
    Rules r;
    r.windows.addWindow("about");
    r.windows.addChild("browser_page_1", "about");
    r.windows.addChild("other_view", "about");
    r.windows.takeLog();
    // With no main-family window left, the call returns false, closes only the browser_page views
    // and rebuilds main on a worker, hence the wait. The rebuilt window is undecorated, centred
    // and visible at 1080x760 on the root route, with a minimum size of 880x620.
    EXPECT_FALSE(r.rules.revealMainWindow());
    ASSERT_TRUE(waitUntil([&] { return r.windows.windowLabels().contains("main"); }));
    r.settle();
    EXPECT_EQ(r.windows.takeLog(), (QStringList{"close-view browser_page_1", "create main 1080x760 /", "show main",
                                                 "focus main"}));
    const WindowRequest &wanted = r.windows.lastCreated;
    EXPECT_EQ(wanted.minWidth, 880);
    EXPECT_EQ(wanted.minHeight, 620);
    EXPECT_FALSE(wanted.decorations);
    EXPECT_TRUE(wanted.center);
    EXPECT_TRUE(wanted.visible);
    EXPECT_EQ(wanted.title, "澜歌 IM+");
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST(WindowRules, FailedRebuildWritesOneLineToStandardError)
{
    Rules r;
    r.windows.createError = "display gone";
    r.rules.revealMainWindow();
    r.settle();
    // A failed rebuild reports one newline-ended line through the error callback and shows
    // nothing.
    EXPECT_EQ(r.errors, QStringList{"[tray] 重新打开主窗口失败: display gone\n"});
    EXPECT_EQ(r.windows.takeLog(), QStringList{"create main 1080x760 /"}) << "nothing is shown after a failure";
}

TEST(WindowRules, LoginWatcherShowsTheLoginWindowOnceItAppears)
{
    Rules r;
    r.rules.startLoginWatcher();
    // The login window appears after the watcher has started looking. It is then shown and
    // focused, without the unminimize step that reveal adds.
    std::this_thread::sleep_for(12ms);
    r.windows.addWindow("main_login");
    r.settle();
    EXPECT_EQ(r.windows.takeLog(), (QStringList{"show main_login", "focus main_login"}));
}

TEST(WindowRules, LoginWatcherGivesUpSilentlyAfterTenLooks)
{
    Rules r;
    r.rules.startLoginWatcher();
    r.settle(); // all ten looks taken, however late the machine ran the watcher
    r.windows.addWindow("main_login");
    r.windows.takeLog();
    std::this_thread::sleep_for(20ms);
    r.settle();
    // A window that appears after the last look is never touched.
    EXPECT_TRUE(r.windows.takeLog().isEmpty());
}

// Windows are recorded through onWindowCreated only, and with just about in the shell, reveal must
// rebuild. The rebuilt main reuses the url of the last main created after a main_login, unless a
// later main_login ended that session; otherwise it opens at /.
TEST(WindowRules, RebuiltMainWindowKeepsTheSessionOfTheLastMainWindowUntilTheLoginWindowOpens)
{
    const QString session = "/?user=%7B%22id%22%3A1%7D&isLogin=true&token=abc";
    const struct {
        QStringList created; // in order
        QString rebuiltUrl;
    } cases[] = {
        {{"main"}, "/"}, // the configured window on the root route
        {{"main_login", "main"}, session},
        {{"main_login", "main", "about"}, session},
        {{"main_login", "main", "main_login"}, "/"}, // logged out: the session is over
    };
    for (const auto &c : cases) {
        Rules r;
        for (const QString &label : c.created) {
            // main starts from the configured request so it carries its usual settings.
            WindowRequest created = label == "main" ? mainWindowRequest(false) : WindowRequest{};
            created.label = label;
            if (label == "main" && c.created.size() > 1)
                created.url = session;
            r.rules.onWindowCreated(created);
        }
        r.windows.addWindow("about");
        EXPECT_FALSE(r.rules.revealMainWindow());
        r.settle();
        EXPECT_EQ(r.windows.lastCreated.url, c.rebuiltUrl) << c.created.join(", ").toStdString();
    }
}
