#pragma once

#include "shell/window_registry.h"

#include <functional>

namespace ovix {

struct WindowState {
    QString label;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool resizable = true;
};

enum class WindowAction { Show, Hide, Close, Minimize, Unminimize, Focus, ToggleMaximize };

// The display a window is on, in physical pixels, and its scale (physical per logical pixel).
struct MonitorInfo {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scaleFactor = 1;
};

// Everything the pages may do with windows and child web views (the `shell:` commands), on top of
// what the window rules need. Operations answer an error text, empty on success.
class WindowShell : public WindowRegistry {
public:
    virtual QList<WindowState> windowStates() = 0; // creation order
    virtual QString windowAction(const QString &label, WindowAction action) = 0;
    // Shows the window and calls `done` once it is on the screen: a new window appears when its page has
    // painted. `done` gets an error text, empty on success; it is called on the main thread.
    virtual void showWindowThen(const QString &label, std::function<void(const QString &error)> done)
    {
        done(windowAction(label, WindowAction::Show));
    }
    virtual QString setAlwaysOnTop(const QString &label, bool value) = 0;
    // The monitor holding the window; an error text when it cannot be told.
    virtual QString monitorOf(const QString &label, MonitorInfo &monitor)
    {
        Q_UNUSED(label);
        Q_UNUSED(monitor);
        return QStringLiteral("无法读取显示器信息");
    }
    // Full screen on the window's own display, or back to its normal size.
    virtual QString setFullscreen(const QString &label, bool value)
    {
        Q_UNUSED(label);
        Q_UNUSED(value);
        return QStringLiteral("不支持全屏");
    }
    // Hands the window to the window manager for moving; answers whether that started.
    virtual bool startDragging(const QString &label) = 0;

    virtual QString createWebView(const WebViewRequest &wanted) = 0;
    virtual QString setWebViewPosition(const QString &label, int x, int y) = 0;
    virtual QString setWebViewSize(const QString &label, int width, int height) = 0;
    virtual QString setWebViewVisible(const QString &label, bool visible) = 0;
    // Gives a child web view the keyboard focus (the in-app browser's active tab).
    virtual QString focusWebView(const QString &label) = 0;
    // closeWebView (from WindowRegistry) closes a child web view.
};

} // namespace ovix
