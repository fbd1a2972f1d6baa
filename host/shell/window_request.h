#pragma once

#include <QString>

#include <optional>

namespace ovix {

// How a web-view window is created: the options a page may pass to `shell:window_create`, and the
// configured main window.
struct WindowRequest {
    QString label;
    QString title;
    QString url = QStringLiteral("/"); // app path
    int width = 800;
    int height = 600;
    std::optional<int> minWidth;
    std::optional<int> minHeight;
    std::optional<int> x;
    std::optional<int> y;
    bool center = false;
    bool resizable = true;
    bool maximized = false;
    bool decorations = true;
    bool alwaysOnTop = false;
    bool visible = true;
    bool focus = true;
    bool skipTaskbar = false;
};

// The one configured window: "main" on the root route, created hidden at start-up.
inline WindowRequest mainWindowRequest(bool visible)
{
    WindowRequest wanted;
    wanted.label = QStringLiteral("main");
    wanted.title = QStringLiteral("澜歌 IM+");
    wanted.url = QStringLiteral("/");
    wanted.width = 1080;
    wanted.height = 760;
    wanted.minWidth = 880;
    wanted.minHeight = 620;
    wanted.center = true;
    wanted.decorations = false;
    wanted.visible = visible;
    wanted.focus = true;
    return wanted;
}

// A child web view inside a window (the in-app browser's pages).
struct WebViewRequest {
    QString windowLabel;
    QString label;
    QString url;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace ovix
