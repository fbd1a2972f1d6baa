/*
 * Test doubles for the window shell and the desktop services. FakeWindowShell keeps windows and
 * web views as plain lists, appends one line per call to a log, and answers as the shell interface
 * does, with an empty string for success or an error text. All its state, including the log, sits
 * behind one mutex, and act() sends the window operations through one lookup under that lock.
 * FakeDesktop only logs its calls, without a lock. caseName turns a test description into a
 * parameter name for gtest.
 */
#pragma once

#include "platform/desktop_services.h"
#include "shell/window_shell.h"

#include <QStringList>

#include <cctype>
#include <string>

#include <mutex>

namespace ovix::testing {

// Windows and web views as plain records; every operation is logged ("show main", ...). Safe to
// call from the rules' worker threads.
class FakeWindowShell : public WindowShell {
public:
    // Only the state is kept; each window also gets a web view of the same label.
    struct Window {
        WindowState state;
    };

    // Adds a visible window and its own web view without logging, unlike createWindow.
    void addWindow(const QString &label)
    {
        std::lock_guard lock(mutex);
        windows.append(Window{WindowState{label, true}});
        views.append({label, label});
    }
    // Does not check that the window exists, so tests can attach views to any label.
    void addChild(const QString &label, const QString &windowLabel)
    {
        std::lock_guard lock(mutex);
        views.append({label, windowLabel});
    }
    QStringList takeLog()
    {
        std::lock_guard lock(mutex);
        // Returns the log so far and leaves it empty, so each check sees only the calls made since
        // the last take.
        return std::exchange(log, {});
    }
    bool visible(const QString &label)
    {
        std::lock_guard lock(mutex);
        const Window *window = find(label);
        return window && window->state.visible;
    }

    QList<QString> windowLabels() override
    {
        std::lock_guard lock(mutex);
        QList<QString> labels;
        for (const Window &window : windows)
            labels << window.state.label;
        return labels;
    }
    QList<WebViewRecord> webViews() override
    {
        std::lock_guard lock(mutex);
        return views;
    }
    // Each window operation logs "<verb> <label>" even when the label is unknown, and then returns
    // "no such window".
    QString showWindow(const QString &label) override { return act("show", label, [](Window &w) { w.state.visible = true; }); }
    QString hideWindow(const QString &label) override { return act("hide", label, [](Window &w) { w.state.visible = false; }); }
    QString unminimizeWindow(const QString &label) override { return act("unminimize", label, [](Window &w) { w.state.minimized = false; }); }
    QString focusWindow(const QString &label) override { return act("focus", label, [](Window &w) { w.state.focused = true; }); }
    QString closeWebView(const QString &label) override
    {
        std::lock_guard lock(mutex);
        log << "close-view " + label;
        // Labels in failingViews are logged and refused, and they stay in views.
        if (failingViews.contains(label))
            return "cannot close";
        // Only the first view with that label is removed; a label that is not found is still
        // logged.
        for (qsizetype i = 0; i < views.size(); ++i) {
            if (views[i].label == label) {
                views.removeAt(i);
                return {};
            }
        }
        return "no such view";
    }
    // Logs the request and records it in lastCreated before any check, so failed creations still
    // show what was asked for.
    QString createWindow(const WindowRequest &wanted) override
    {
        std::lock_guard lock(mutex);
        log << QStringLiteral("create %1 %2x%3 %4").arg(wanted.label).arg(wanted.width).arg(wanted.height).arg(wanted.url);
        lastCreated = wanted;
        // A set createError takes precedence over the duplicate check.
        if (!createError.isEmpty())
            return createError;
        // An existing window label gives "label taken".
        if (find(wanted.label))
            return "label taken";
        windows.append(Window{WindowState{wanted.label, wanted.visible}});
        views.append({wanted.label, wanted.label});
        return {};
    }

    QList<WindowState> windowStates() override
    {
        std::lock_guard lock(mutex);
        QList<WindowState> states;
        for (const Window &window : windows)
            states << window.state;
        return states;
    }
    QString windowAction(const QString &label, WindowAction action) override
    {
        // Logs the action as its numeric value, for example "action0 main", so the expected logs
        // depend on the enum's order.
        return act(QStringLiteral("action%1").arg(int(action)), label, [](Window &) {});
    }
    QString setAlwaysOnTop(const QString &label, bool value) override
    {
        return act(value ? "on-top" : "not-on-top", label, [](Window &) {});
    }
    // The only operation returning bool: true when the window exists.
    bool startDragging(const QString &label) override { return act("drag", label, [](Window &) {}).isEmpty(); }
    // Always succeeds, with no check that the window exists or that the label is free.
    QString createWebView(const WebViewRequest &wanted) override
    {
        std::lock_guard lock(mutex);
        log << QStringLiteral("create-view %1 in %2 %3").arg(wanted.label, wanted.windowLabel, wanted.url);
        views.append({wanted.label, wanted.windowLabel});
        return {};
    }
    // The position, size, visibility and focus calls only log; they change no record and never
    // fail.
    QString setWebViewPosition(const QString &label, int x, int y) override
    {
        std::lock_guard lock(mutex);
        log << QStringLiteral("move-view %1 %2,%3").arg(label).arg(x).arg(y);
        return {};
    }
    QString setWebViewSize(const QString &label, int width, int height) override
    {
        std::lock_guard lock(mutex);
        log << QStringLiteral("size-view %1 %2x%3").arg(label).arg(width).arg(height);
        return {};
    }
    QString setWebViewVisible(const QString &label, bool visible) override
    {
        std::lock_guard lock(mutex);
        log << QStringLiteral("%1-view %2").arg(visible ? "show" : "hide", label);
        return {};
    }
    QString focusWebView(const QString &label) override
    {
        std::lock_guard lock(mutex);
        log << QStringLiteral("focus-view %1").arg(label);
        return {};
    }

    // Public so tests can set failingViews and createError and read windows, views and lastCreated
    // directly.
    std::mutex mutex;
    QList<Window> windows;
    QList<WebViewRecord> views;
    QStringList log;
    QStringList failingViews;
    QString createError;
    WindowRequest lastCreated;

private:
    // Callers must hold the mutex; the pointer is valid only until windows changes.
    Window *find(const QString &label)
    {
        for (Window &window : windows) {
            if (window.state.label == label)
                return &window;
        }
        return nullptr;
    }
    template <typename Change>
    QString act(const QString &what, const QString &label, Change change)
    {
        // Held across find and change, so the lookup and the edit happen as one step for other
        // threads.
        std::lock_guard lock(mutex);
        log << what + " " + label;
        Window *window = find(label);
        if (!window)
            return "no such window";
        change(*window);
        return {};
    }
};

class FakeDesktop : public DesktopServices {
public:
    QString notificationPermission() override { return "granted"; }
    QString showNotification(const QString &title, const QString &body) override
    {
        log << "notify " + title + " / " + body;
        // notifyError is empty unless a test sets it, so showing succeeds by default.
        return notifyError;
    }
    QString setBadgeCount(std::optional<qint64> count) override
    {
        // A count logs "badge N" and no count logs "badge none".
        log << (count ? QStringLiteral("badge %1").arg(*count) : QStringLiteral("badge none"));
        return {};
    }
    QString openUrl(const QUrl &url) override
    {
        log << "open " + url.toString();
        return {};
    }
    // Only logs, so a test can call it without ending the process.
    void exitProcess(int code) override { log << QStringLiteral("exit %1").arg(code); }
    QString restartProcess() override
    {
        log << "restart";
        return {};
    }

    QStringList log;
    QString notifyError;
};

} // namespace ovix::testing

namespace ovix::testing {

// A readable name for a parameterized case: its index and its description, letters and digits only.
inline std::string caseName(std::size_t index, const std::string &text)
{
    // The index prefix keeps names distinct even when two cases share a description.
    std::string name = std::to_string(index) + "_";
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace ovix::testing
