#pragma once

#include "shell/window_request.h"

#include <QList>
#include <QString>

namespace ovix {

struct WebViewRecord {
    QString label;
    QString windowLabel; // the enclosing window; equals label for a window's own web view
};

// The windows and web views of the application, as the close/hide/reveal rules see them.
// Implementations must accept calls from any thread (the rules' workers call from their own).
// Operations answer an error text, empty on success.
class WindowRegistry {
public:
    virtual ~WindowRegistry() = default;

    // Labels of the web-view windows, in creation order.
    virtual QList<QString> windowLabels() = 0;
    // Every web view, windows' own and child ones.
    virtual QList<WebViewRecord> webViews() = 0;

    virtual QString showWindow(const QString &label) = 0;
    virtual QString hideWindow(const QString &label) = 0;
    virtual QString unminimizeWindow(const QString &label) = 0;
    virtual QString focusWindow(const QString &label) = 0;
    virtual QString closeWebView(const QString &label) = 0;
    virtual QString createWindow(const WindowRequest &wanted) = 0;
};

} // namespace ovix
