/*
 * Turns the window shell and the desktop services into `shell:`-prefixed commands. Window commands
 * act on the window named by an optional `label`, or else on the window holding the calling web
 * view, which is looked up in the shell's web-view list. Child web view commands always name their
 * target. Numbers from pages pass through `toInt`, labels of new windows and web views are checked
 * against one pattern, and URLs pass app-path or scheme checks before they reach the services.
 * Service calls answer an error text that `fromError` maps to an outcome, and only
 * `shell:window_show` answers later, through a reply.
 */
#include "commands/shell_commands.h"

#include "commands/command_table.h"
#include "platform/desktop_services.h"
#include "shell/app_origin.h"
#include "shell/window_shell.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ovix {

namespace {

// An empty error text means success and the prefix is then ignored; otherwise the failure reads
// prefix then error, and most commands here pass an empty prefix so the shell's text goes out
// unchanged.
CommandOutcome fromError(const QString &prefix, const QString &error)
{
    return error.isEmpty() ? CommandOutcome::success() : CommandOutcome::failure(prefix + error);
}

// Only these six fields reach pages; the list and current-window commands share this shape.
QJsonObject toJson(const WindowState &state)
{
    return {{"label", state.label},         {"visible", state.visible},     {"minimized", state.minimized},
            {"maximized", state.maximized}, {"focused", state.focused},     {"resizable", state.resizable}};
}

// Pixel counts from pages: anything beyond a million is as absurd as a million, and rounding a larger double
// to an int would overflow. The window shell brings them within the screen.
int toInt(const QJsonValue &value)
{
    constexpr double limit = 1'000'000;
    // Clamping comes before rounding, so 2.5e9 becomes 1000000 instead of overflowing, and 2.5
    // rounds away from zero to 3. A value that is not a number reads as 0.
    return int(std::lround(std::clamp(value.toDouble(), -limit, limit)));
}

bool isValidLabel(const QString &label)
{
    // Labels are 1 to 128 ASCII letters, digits, `_`, `-`, `/` or `:`. An empty label fails, so a
    // window request that leaves out `label` is rejected. The pattern is built once and reused.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_\\-/:]{1,128}$"));
    return pattern.match(label).hasMatch();
}

// The window the calling web view lives in: its own window, or the one enclosing a child web view.
QString callerWindow(WindowShell &windows, const QString &callerLabel)
{
    // A caller that is a child web view resolves to its enclosing window; any other caller label
    // is taken to be a window label itself.
    for (const WebViewRecord &view : windows.webViews()) {
        if (view.label == callerLabel)
            return view.windowLabel;
    }
    return callerLabel;
}

QString targetWindow(WindowShell &windows, const CommandRequest &request)
{
    // An explicit `label` is used as given, without the label pattern check; the shell decides
    // what an unknown label means.
    if (request.has("label"))
        return request.args().value("label").toString();
    return callerWindow(windows, request.caller().label);
}

// Reads `shell:window_create`'s options; answers an error text for a missing label, an option of
// the wrong type or a url that is not an app path.
QString readWindowRequest(const QJsonObject &options, WindowRequest &wanted)
{
    // Builds the message for an option of the wrong type, naming the option key and the expected
    // type.
    const auto typeError = [](const char *key, const char *type) {
        return QStringLiteral("参数错误：options.%1 应为%2").arg(QLatin1String(key), QString::fromUtf8(type));
    };
    const auto readString = [&](const char *key, QString &out) -> QString {
        const QJsonValue value = options.value(QLatin1String(key));
        // An absent or null option leaves the field as it was, so values preset by the caller,
        // such as the default title, survive.
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            return typeError(key, "字符串");
        out = value.toString();
        return {};
    };
    const auto readBool = [&](const char *key, bool &out) -> QString {
        const QJsonValue value = options.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isBool())
            return typeError(key, "布尔值");
        out = value.toBool();
        return {};
    };
    // The `auto &` parameter lets one reader fill every integer field; each value goes through
    // `toInt`, so a width of 1e12 is stored as 1000000.
    const auto readNumber = [&](const char *key, auto &out) -> QString {
        const QJsonValue value = options.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isDouble())
            return typeError(key, "数字");
        out = toInt(value);
        return {};
    };

    // Every reader runs, left to right, before any error is looked at. The first error in this
    // order wins: a numeric `label` is reported ahead of a string `width`.
    const QString errors[] = {
        readString("label", wanted.label),       readString("title", wanted.title),
        readString("url", wanted.url),           readNumber("width", wanted.width),
        readNumber("height", wanted.height),     readNumber("minWidth", wanted.minWidth),
        readNumber("minHeight", wanted.minHeight), readNumber("x", wanted.x),
        readNumber("y", wanted.y),               readBool("center", wanted.center),
        readBool("resizable", wanted.resizable), readBool("maximized", wanted.maximized),
        readBool("decorations", wanted.decorations), readBool("alwaysOnTop", wanted.alwaysOnTop),
        readBool("visible", wanted.visible),     readBool("focus", wanted.focus),
        readBool("skipTaskbar", wanted.skipTaskbar),
    };
    for (const QString &error : errors) {
        if (!error.isEmpty())
            return error;
    }
    // These checks see the merged request. A missing label fails the pattern, and a url must map
    // to an app path.
    if (!isValidLabel(wanted.label))
        return QStringLiteral("窗口标签无效：“%1”").arg(wanted.label);
    if (!appUrlFromPath(wanted.url))
        return QStringLiteral("窗口地址必须是应用内路径：%1").arg(wanted.url);
    // A size that is left out keeps whatever WindowRequest starts with, and must still be
    // positive.
    if (wanted.width <= 0 || wanted.height <= 0)
        return QStringLiteral("窗口尺寸无效：%1 × %2").arg(wanted.width).arg(wanted.height);
    return {};
}

void addWindowCommands(CommandTable &table, WindowShell &windows)
{
    table.add({"shell:window_list", {}, Execution::MainThread, [&windows](const CommandRequest &) {
                   QJsonArray list;
                   for (const WindowState &state : windows.windowStates())
                       list.append(toJson(state));
                   return CommandOutcome::success(list);
               }});
    // The current window is the one holding the caller. It is looked up among the shell's live
    // window states, so a label that has no window yet is a failure.
    table.add({"shell:window_current", {}, Execution::MainThread, [&windows](const CommandRequest &request) {
                   const QString label = callerWindow(windows, request.caller().label);
                   for (const WindowState &state : windows.windowStates()) {
                       if (state.label == label)
                           return CommandOutcome::success(toJson(state));
                   }
                   return CommandOutcome::failure(QStringLiteral("找不到窗口：%1").arg(label));
               }});
    table.add({"shell:window_create", {{"options", ArgType::Object}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   WindowRequest wanted;
                   // The title is preset before the options are read, so a request without `title`
                   // still gets this one.
                   wanted.title = QStringLiteral("澜歌 IM+");
                   const QString error = readWindowRequest(request.args().value("options").toObject(), wanted);
                   if (!error.isEmpty())
                       return CommandOutcome::failure(error);
                   // Creation errors from the shell carry a prefix; validation errors above go out
                   // bare.
                   return fromError(QStringLiteral("创建窗口失败："), windows.createWindow(wanted));
               }});

    // Answers once the window is on the screen, so a window it replaces can stay up until then.
    table.add({"shell:window_show", {{"label", ArgType::String, false}}, Execution::Deferred, nullptr,
               [&windows](const CommandRequest &request, CommandReply reply) {
                   // Nothing is answered right away. The reply is copied into the callback and
                   // called once the shell reports the window shown or reports an error.
                   windows.showWindowThen(targetWindow(windows, request),
                                          [reply](const QString &error) { reply(fromError(QString(), error)); });
               }});

    // Six commands share one shape: an optional `label` and an action value for `windowAction`.
    const std::pair<const char *, WindowAction> actions[] = {
        {"shell:window_hide", WindowAction::Hide},
        {"shell:window_close", WindowAction::Close},
        {"shell:window_minimize", WindowAction::Minimize},
        {"shell:window_unminimize", WindowAction::Unminimize},
        {"shell:window_focus", WindowAction::Focus},
        {"shell:window_toggle_maximize", WindowAction::ToggleMaximize},
    };
    // Each command gets its own handler, which captures its action by value.
    for (const auto &[name, action] : actions) {
        table.add({name, {{"label", ArgType::String, false}}, Execution::MainThread,
                   [&windows, action](const CommandRequest &request) {
                       return fromError(QString(), windows.windowAction(targetWindow(windows, request), action));
                   }});
    }
    table.add({"shell:window_set_always_on_top",
               {{"label", ArgType::String, false}, {"value", ArgType::Boolean}},
               Execution::MainThread, [&windows](const CommandRequest &request) {
                   // A required boolean `value` turns the flag on or off for the target window;
                   // the fullscreen command below works the same way.
                   return fromError(QString(), windows.setAlwaysOnTop(targetWindow(windows, request),
                                                                      request.args().value("value").toBool()));
               }});
    table.add({"shell:window_monitor", {{"label", ArgType::String, false}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   MonitorInfo monitor;
                   // `monitorOf` fills `monitor` and answers an error text; the fields are read
                   // only when that text is empty.
                   const QString error = windows.monitorOf(targetWindow(windows, request), monitor);
                   if (!error.isEmpty())
                       return CommandOutcome::failure(error);
                   return CommandOutcome::success(QJsonObject{{"x", monitor.x},
                                                              {"y", monitor.y},
                                                              {"width", monitor.width},
                                                              {"height", monitor.height},
                                                              {"scaleFactor", monitor.scaleFactor}});
               }});
    table.add({"shell:window_set_fullscreen",
               {{"label", ArgType::String, false}, {"value", ArgType::Boolean}},
               Execution::MainThread, [&windows](const CommandRequest &request) {
                   return fromError(QString(), windows.setFullscreen(targetWindow(windows, request),
                                                                     request.args().value("value").toBool()));
               }});
    table.add({"shell:window_start_dragging", {{"label", ArgType::String, false}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   // Whatever `startDragging` answers is passed back as a success value; this
                   // command never fails.
                   return CommandOutcome::success(windows.startDragging(targetWindow(windows, request)));
               }});
}

void addWebViewCommands(CommandTable &table, WindowShell &windows)
{
    table.add({"shell:webview_list", {}, Execution::MainThread, [&windows](const CommandRequest &) {
                   QJsonArray list;
                   for (const WebViewRecord &view : windows.webViews())
                       list.append(QJsonObject{{"label", view.label}, {"windowLabel", view.windowLabel}});
                   return CommandOutcome::success(list);
               }});
    // Every argument is required. The target window comes from `windowLabel` itself, not from the
    // caller.
    table.add({"shell:webview_create",
               {{"windowLabel", ArgType::String},
                {"label", ArgType::String},
                {"url", ArgType::String},
                {"x", ArgType::Number},
                {"y", ArgType::Number},
                {"width", ArgType::Number},
                {"height", ArgType::Number}},
               Execution::MainThread, [&windows](const CommandRequest &request) {
                   const QJsonObject &args = request.args();
                   // Position and size are clamped and rounded like window options, e.g. x = -3e9
                   // becomes -1000000. Unlike window creation, no positive size is demanded here.
                   WebViewRequest wanted{args.value("windowLabel").toString(), args.value("label").toString(),
                                    args.value("url").toString(),         toInt(args.value("x")),
                                    toInt(args.value("y")),               toInt(args.value("width")),
                                    toInt(args.value("height"))};
                   if (!isValidLabel(wanted.label))
                       return CommandOutcome::failure(QStringLiteral("网页视图标签无效：“%1”").arg(wanted.label));
                   // A child web view may load web addresses as well as app paths, which
                   // `childWebViewUrl` decides; a window's URL must be an app path.
                   if (!childWebViewUrl(wanted.url))
                       return CommandOutcome::failure(QStringLiteral("网页视图只能打开 http、https 或应用内地址：%1").arg(wanted.url));
                   return fromError(QStringLiteral("创建网页视图失败："), windows.createWebView(wanted));
               }});
    table.add({"shell:webview_set_position",
               {{"label", ArgType::String}, {"x", ArgType::Number}, {"y", ArgType::Number}},
               Execution::MainThread, [&windows](const CommandRequest &request) {
                   const QJsonObject &args = request.args();
                   // The web-view commands from here on name their target only through `label`,
                   // with no fallback to the caller.
                   return fromError(QString(), windows.setWebViewPosition(args.value("label").toString(),
                                                                          toInt(args.value("x")), toInt(args.value("y"))));
               }});
    table.add({"shell:webview_set_size",
               {{"label", ArgType::String}, {"width", ArgType::Number}, {"height", ArgType::Number}},
               Execution::MainThread, [&windows](const CommandRequest &request) {
                   const QJsonObject &args = request.args();
                   return fromError(QString(),
                                    windows.setWebViewSize(args.value("label").toString(), toInt(args.value("width")),
                                                           toInt(args.value("height"))));
               }});
    table.add({"shell:webview_show", {{"label", ArgType::String}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   return fromError(QString(), windows.setWebViewVisible(request.args().value("label").toString(), true));
               }});
    table.add({"shell:webview_hide", {{"label", ArgType::String}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   return fromError(QString(), windows.setWebViewVisible(request.args().value("label").toString(), false));
               }});
    table.add({"shell:webview_focus", {{"label", ArgType::String}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   return fromError(QString(), windows.focusWebView(request.args().value("label").toString()));
               }});
    table.add({"shell:webview_close", {{"label", ArgType::String}}, Execution::MainThread,
               [&windows](const CommandRequest &request) {
                   return fromError(QString(), windows.closeWebView(request.args().value("label").toString()));
               }});
}

void addDesktopCommands(CommandTable &table, DesktopServices &desktop)
{
    table.add({"shell:window_set_badge_count", {{"count", ArgType::NumberOrNull}}, Execution::MainThread,
               [&desktop](const CommandRequest &request) {
                   const QJsonValue count = request.args().value("count");
                   std::optional<qint64> value;
                   // A null count leaves `value` empty; a number is rounded to the nearest
                   // integer, e.g. 3.6 becomes 4.
                   if (count.isDouble())
                       value = qint64(std::llround(count.toDouble()));
                   return fromError(QStringLiteral("设置角标失败："), desktop.setBadgeCount(value));
               }});

    table.add({"shell:notification_permission", {}, Execution::MainThread, [&desktop](const CommandRequest &) {
                   return CommandOutcome::success(desktop.notificationPermission());
               }});
    // The desktop has no permission prompt: asking answers the current state.
    table.add({"shell:notification_request_permission", {}, Execution::MainThread,
               [&desktop](const CommandRequest &) { return CommandOutcome::success(desktop.notificationPermission()); }});
    // With a `tag`, clicking the notification brings the main window forward and hands it the tag
    // ("notification-open"), which names the conversation to open.
    table.add({"shell:notification_show",
               {{"title", ArgType::String}, {"body", ArgType::String}, {"tag", ArgType::String, false}},
               Execution::MainThread, [&desktop](const CommandRequest &request) {
                   const QString title = request.args().value("title").toString();
                   const QString body = request.args().value("body").toString();
                   const QString tag = request.args().value("tag").toString();
                   // A tag over 512 characters is rejected before any notification is shown.
                   if (tag.size() > 512)
                       return CommandOutcome::failure(QStringLiteral("参数错误：tag 过长"));
                   // Without a tag the notification is a plain one; a tag selects the clickable
                   // kind described above.
                   return fromError(QStringLiteral("显示通知失败："),
                                    tag.isEmpty() ? desktop.showNotification(title, body)
                                                  : desktop.showActionNotification(title, body, tag));
               }});

    table.add({"shell:open_url", {{"url", ArgType::String}, {"with", ArgType::String, false}},
               Execution::MainThread, [&desktop](const CommandRequest &request) {
                   // The URL is parsed strictly, and its scheme is checked before `with` is looked
                   // at, so a disallowed URL reports that first.
                   const QUrl url(request.args().value("url").toString(), QUrl::StrictMode);
                   if (!isAllowedExternalUrl(url))
                       return CommandOutcome::failure(
                           QStringLiteral("不允许打开该地址（只支持 mailto、tel、http、https）：%1")
                               .arg(request.args().value("url").toString()));
                   // A page must not choose which program runs; the default handler opens the URL.
                   if (!request.args().value("with").toString().isEmpty())
                       return CommandOutcome::failure(QStringLiteral("不支持指定打开程序，请使用系统默认程序"));
                   return fromError(QStringLiteral("打开地址失败："), desktop.openUrl(url));
               }});

    table.add({"shell:process_exit", {{"code", ArgType::Number, false}}, Execution::MainThread,
               [&desktop](const CommandRequest &request) {
                   // With no `code` the process exits with 0; a given code goes through `toInt`.
                   desktop.exitProcess(request.has("code") ? toInt(request.args().value("code")) : 0);
                   return CommandOutcome::success();
               }});
    table.add({"shell:process_restart", {}, Execution::MainThread, [&desktop](const CommandRequest &) {
                   return fromError(QStringLiteral("重新启动失败："), desktop.restartProcess());
               }});
}

} // namespace

// Registers the window, web view and desktop groups into the one table, in that order.
void addShellCommands(CommandTable &table, WindowShell &windows, DesktopServices &desktop)
{
    addWindowCommands(table, windows);
    addWebViewCommands(table, windows);
    addDesktopCommands(table, desktop);
}

} // namespace ovix
