/*
 * Tests the host's app and shell commands through the real command table, over FakeWindowShell and
 * FakeDesktop. HostCommands wires the state registry, background workers and window rules
 * together, registers both command groups and adds a "main" window. It then dispatches a command
 * as if from a given caller label and spins the event loop for deferred answers. The parameterized
 * ShellCommandCases table gives, for each shell command, either success or an expected error
 * fragment, plus the exact log of shell and desktop calls. That log shows that a refused call
 * reaches neither fake.
 */
#include "app/state_registry.h"
#include "commands/app_commands.h"
#include "commands/command_table.h"
#include "commands/shell_commands.h"
#include "fake_window_shell.h"
#include "shell/window_rules.h"
#include "tray/tray_flash_state.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace ovix;
using ovix::testing::FakeDesktop;
using ovix::testing::FakeWindowShell;

namespace {

// The host's real command table over fake windows and desktop services.
struct HostCommands {
    FakeWindowShell windows;
    FakeDesktop desktop;
    StateRegistry states;
    BackgroundWorkers workers;
    // Declared after windows, states and workers, which it is built from; members are constructed
    // in declaration order.
    WindowRules rules{windows, states, workers};
    CommandTable table;
    // Managed by the registry in the constructor, so the tray-flash commands act on this shared
    // object while tests read it directly.
    std::shared_ptr<TrayFlashState> flash = std::make_shared<TrayFlashState>();

    HostCommands()
    {
        states.manage(flash, "TrayFlashState");
        addAppCommands(table, states, rules);
        addShellCommands(table, windows, desktop);
        windows.addWindow("main");
        windows.takeLog();
    }

    // By default a command is sent from the "main" window with an empty object as its arguments.
    CommandOutcome call(const QString &name, const QJsonValue &args = QJsonObject{}, const QString &caller = "main")
    {
        // Stays this failure if no answer arrives within the loop, so a missing answer fails the
        // test instead of hanging it.
        CommandOutcome answer = CommandOutcome::failure("no answer");
        bool answered = false;
        QObject asker; // a deferred answer goes only to an asker still there
        // The context carries the caller label, which decides the window that shell commands act
        // on by default and what counts as the current window.
        table.dispatch(name, args, {caller, QUrl("ovix://app/"), {}}, &asker, [&](const CommandOutcome &outcome) {
            answer = outcome;
            answered = true;
        });
        // Deferred commands answer through the event loop.
        for (int turn = 0; turn < 100 && !answered; ++turn)
            QCoreApplication::processEvents();
        return answer;
    }
};

} // namespace

TEST(HostCommands, AppVersion)
{
    HostCommands host;
    const CommandOutcome outcome = host.call("get_app_version");
    ASSERT_TRUE(outcome.ok);
    // The version string the app commands report.
    EXPECT_EQ(outcome.value.toString(), "3.2.0");
}

TEST(HostCommands, SetTrayFlashStoresTheFlagAndBadArgumentsLeaveItUnchanged)
{
    HostCommands host;
    EXPECT_TRUE(host.call("set_tray_flash", QJsonObject{{"flashing", true}}).ok);
    EXPECT_TRUE(host.flash->flashing.load());
    // A missing key, a string and a number are each rejected; only a JSON bool is accepted.
    for (const QJsonValue &bad : {QJsonValue(QJsonValue::Undefined), QJsonValue("false"), QJsonValue(0)}) {
        QJsonObject args;
        // Undefined stands for leaving the key out entirely.
        if (!bad.isUndefined())
            args.insert("flashing", bad);
        const CommandOutcome outcome = host.call("set_tray_flash", args);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.contains("flashing"));
        // flashing was set true above, so it must still be true after each rejected call.
        EXPECT_TRUE(host.flash->flashing.load()) << "a rejected call changed the state";
    }
    EXPECT_TRUE(host.call("set_tray_flash", QJsonObject{{"flashing", false}}).ok);
    EXPECT_FALSE(host.flash->flashing.load());
}

TEST(HostCommands, GetTrayFlashReportsTheFlag)
{
    HostCommands host;
    EXPECT_EQ(host.call("get_tray_flash").value, QJsonValue(false));
    host.flash->flashing = true;
    EXPECT_EQ(host.call("get_tray_flash").value, QJsonValue(true));
}

// No TrayFlashState is managed here, yet set_tray_flash still reports ok.
TEST(HostCommands, SetTrayFlashWithoutRegisteredStateStillSucceeds)
{
    FakeWindowShell windows;
    StateRegistry states;
    BackgroundWorkers workers;
    WindowRules rules(windows, states, workers);
    CommandTable table;
    addAppCommands(table, states, rules);
    bool ok = false;
    // With a null context, ok is checked right after dispatch with no event-loop turn, so this
    // command must answer within dispatch.
    table.dispatch("set_tray_flash", QJsonObject{{"flashing", true}}, {"main", QUrl("ovix://app/"), {}}, nullptr,
                   [&](const CommandOutcome &outcome) { ok = outcome.ok; });
    EXPECT_TRUE(ok);
}

struct ShellCase {
    const char *name;
    QJsonObject args;
    const char *errorPart; // empty: succeeds
    const char *expectedLog; // the fake's log after the call, joined by "|"
};

class ShellCommandCases : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellCommandCases, CheckArgumentsAndReachTheShell)
{
    HostCommands host;
    // A child view inside main gives the webview commands a target; adding it logs nothing.
    host.windows.addChild("browser_page_1", "main");
    host.windows.takeLog();
    const ShellCase &c = GetParam();
    const CommandOutcome outcome = host.call(c.name, c.args);
    if (QString(c.errorPart).isEmpty())
        EXPECT_TRUE(outcome.ok) << c.name << ": " << outcome.error.toStdString();
    else
        EXPECT_TRUE(!outcome.ok && outcome.error.contains(QString::fromUtf8(c.errorPart)))
            << c.name << ": " << outcome.error.toStdString();
    // The shell log comes first, then the desktop log, joined into one string; an empty string
    // means neither fake was called.
    QStringList log = host.windows.takeLog() + host.desktop.log;
    EXPECT_EQ(log.join("|").toStdString(), c.expectedLog) << c.name;
}

// For example, window_show without a label acts on the caller's window and logs "action0 main",
// and window_create fills in 800x600 and "/" when they are omitted; refused arguments leave the
// log empty, while a clash found by the shell is still logged as a create.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellCommandCases,
    ::testing::Values(
        ShellCase{"shell:window_show", {}, "", "action0 main"},
        ShellCase{"shell:window_hide", {{"label", "main"}}, "", "action1 main"},
        ShellCase{"shell:window_minimize", {{"label", 3}}, "label 应为字符串", ""},
        ShellCase{"shell:window_set_always_on_top", {{"value", true}}, "", "on-top main"},
        ShellCase{"shell:window_set_always_on_top", {}, "缺少参数 value", ""},
        ShellCase{"shell:window_create", {{"options", QJsonObject{{"label", "about"}, {"url", "/about"}}}}, "",
                  "create about 800x600 /about"},
        ShellCase{"shell:window_create", {{"options", QJsonObject{{"label", "x"}, {"url", "https://evil.test/"}}}},
                  "应用内路径", ""},
        ShellCase{"shell:window_create", {{"options", QJsonObject{{"label", "x"}, {"url", "//evil.test/"}}}},
                  "应用内路径", ""},
        ShellCase{"shell:window_create", {{"options", QJsonObject{{"url", "/about"}}}}, "窗口标签无效", ""},
        ShellCase{"shell:window_create", {{"options", QJsonObject{{"label", "x"}, {"width", "800"}}}},
                  "options.width 应为数字", ""},
        ShellCase{"shell:window_create", {{"options", QJsonObject{{"label", "main"}}}}, "label taken",
                  "create main 800x600 /"},
        ShellCase{"shell:window_create", {}, "缺少参数 options", ""},
        ShellCase{"shell:window_set_badge_count", {{"count", 5}}, "", "badge 5"},
        ShellCase{"shell:window_set_badge_count", {{"count", QJsonValue::Null}}, "", "badge none"},
        ShellCase{"shell:window_set_badge_count", {}, "缺少参数 count", ""},
        ShellCase{"shell:webview_create",
                  {{"windowLabel", "main"}, {"label", "browser_page_2"}, {"url", "https://example.com/"},
                   {"x", 0}, {"y", 40}, {"width", 300}, {"height", 200}},
                  "", "create-view browser_page_2 in main https://example.com/"},
        ShellCase{"shell:webview_create",
                  {{"windowLabel", "main"}, {"label", "p"}, {"url", "file:///etc/passwd"},
                   {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}},
                  "只能打开", ""},
        ShellCase{"shell:webview_create", {{"windowLabel", "main"}, {"label", "p"}, {"url", "https://a.test/"}},
                  "缺少参数 x", ""},
        ShellCase{"shell:webview_set_position", {{"label", "browser_page_1"}, {"x", 10}, {"y", 20}}, "",
                  "move-view browser_page_1 10,20"},
        ShellCase{"shell:webview_set_size", {{"label", "browser_page_1"}, {"width", 10}}, "缺少参数 height", ""},
        ShellCase{"shell:webview_hide", {{"label", "browser_page_1"}}, "", "hide-view browser_page_1"},
        ShellCase{"shell:webview_focus", {{"label", "browser_page_1"}}, "", "focus-view browser_page_1"},
        ShellCase{"shell:webview_focus", {}, "缺少参数 label", ""},
        ShellCase{"shell:webview_close", {{"label", "browser_page_1"}}, "", "close-view browser_page_1"},
        ShellCase{"shell:notification_show", {{"title", "t"}, {"body", "b"}}, "", "notify t / b"},
        ShellCase{"shell:notification_show", {{"title", "t"}}, "缺少参数 body", ""},
        ShellCase{"shell:open_url", {{"url", "https://example.com/a?b=1"}}, "", "open https://example.com/a?b=1"},
        ShellCase{"shell:open_url", {{"url", "mailto:a@example.com"}}, "", "open mailto:a@example.com"},
        ShellCase{"shell:open_url", {{"url", "tel:+8613800000000"}}, "", "open tel:+8613800000000"},
        ShellCase{"shell:open_url", {{"url", "file:///etc/passwd"}}, "不允许打开", ""},
        ShellCase{"shell:open_url", {{"url", "javascript:alert(1)"}}, "不允许打开", ""},
        ShellCase{"shell:open_url", {{"url", "https://example.com/"}, {"with", "/bin/sh"}}, "不支持指定打开程序", ""},
        ShellCase{"shell:process_exit", {}, "", "exit 0"},
        ShellCase{"shell:process_exit", {{"code", 3}}, "", "exit 3"},
        ShellCase{"shell:process_exit", {{"code", "3"}}, "code 应为数字", ""},
        ShellCase{"close_browser_webviews", {}, "", "close-view browser_page_1"}),
    [](const auto &info) { return ovix::testing::caseName(info.index, info.param.name); });

TEST(HostCommands, WindowListAndCurrentWindowOfAChildView)
{
    HostCommands host;
    host.windows.addWindow("about");
    host.windows.addChild("browser_page_1", "about");
    // The list holds main and about in the order they were added, and each entry carries boolean
    // state flags.
    const CommandOutcome list = host.call("shell:window_list");
    ASSERT_TRUE(list.ok);
    ASSERT_EQ(list.value.toArray().size(), 2);
    EXPECT_EQ(list.value.toArray()[1].toObject().value("label").toString(), "about");
    for (const char *key : {"visible", "minimized", "maximized", "focused", "resizable"})
        EXPECT_TRUE(list.value.toArray()[0].toObject().value(key).isBool()) << key;

    // Called from the child view, window_current resolves to the window that holds the view.
    const CommandOutcome current = host.call("shell:window_current", {}, "browser_page_1");
    ASSERT_TRUE(current.ok);
    EXPECT_EQ(current.value.toObject().value("label").toString(), "about");

    EXPECT_TRUE(host.call("shell:window_focus", {}, "browser_page_1").ok);
    // window_focus from a child view acts on its parent window, logged under the action's numeric
    // value 5.
    EXPECT_EQ(host.windows.takeLog().join("|"), "action5 about");
}

TEST(HostCommands, ProductCommandsOfLaterFeaturesAreNotInTheTableYet)
{
    HostCommands host;
    // contains looks the names up without dispatching them.
    for (const char *name : {"check_for_update", "capture_screen", "recognize_text"})
        EXPECT_FALSE(host.table.contains(name)) << name;
}

// Lets gtest print a case by its command name instead of its raw bytes.
void PrintTo(const ShellCase &c, std::ostream *out) { *out << c.name; }
