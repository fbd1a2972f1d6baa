/*
 * Implements the window shell on Qt Widgets and WebEngine by keeping two label-keyed lists: host
 * windows, and web views that pair a widget with its bridge endpoint. Most public calls go through
 * onMainThread, so they run on the shell's thread and block a caller from another thread until
 * they finish. createWindow builds a HostWindow, gives it its own view through createView, and
 * keeps it off screen until the bridge reports a first paint, the load fails, or the safety delay
 * ends. Both lists drop entries when Qt destroys the objects. Window close, focus and resize
 * notifications come back through HostWindowListener and reach the optional WindowRules. Calls
 * return an empty string on success and an error message otherwise.
 */
#include "shell/qt/qt_window_shell.h"

#include "bridge/bridge_endpoint.h"
#include "shell/app_origin.h"
#include "shell/qt/host_page.h"
#include "shell/screen_bounds.h"
#include "shell/window_rules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include <cmath>

namespace ovix {

namespace {

// How long a new window may stay off screen waiting for its page's first paint. The window it replaces (the
// login window) stays up meanwhile, so waiting costs nothing visible; only a page that never paints waits it out.
constexpr std::chrono::milliseconds kFirstPaintSafetyDelay{6000};

// Error text that names the label, returned when no live window has it.
QString noWindow(const QString &label)
{
    return QStringLiteral("找不到窗口：%1").arg(label);
}

QString noWebView(const QString &label)
{
    return QStringLiteral("找不到网页视图：%1").arg(label);
}

// Falls back to the primary screen, then to kFallbackScreen when there is no screen at all;
// availableGeometry leaves out areas reserved by the desktop, such as task bars.
QRect availableArea(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : kFallbackScreen;
}

// A child view's window is at most its screen's size; so is the child.
QRect childBounds(const QWidget &window)
{
    // Uses the full screen geometry, not the available area, because the result bounds a child
    // inside its window rather than a window on the desktop.
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : kFallbackScreen;
}

} // namespace

// Only a reference to the command table is kept, so the table must outlive the shell and every
// page it creates.
QtWindowShell::QtWindowShell(QWebEngineProfile *profile, const CommandTable &commands, QJsonObject siteConfig,
                             QObject *parent)
    : QObject(parent), m_profile(profile), m_commands(commands), m_siteConfig(std::move(siteConfig))
{
}

QtWindowShell::~QtWindowShell()
{
    // Windows are deleted here, while the members their destroyed handlers touch still exist.
    closeAll();
}

void QtWindowShell::closeAll()
{
    // Set first, so the destroyed handlers connected in createWindow skip onDestroyed and any
    // close request made meanwhile is answered yes without asking the rules.
    m_closingAll = true;
    // The list is swapped out, so a destroyed handler's removeAll on m_windows cannot change the
    // list this loop walks.
    const QList<QPointer<HostWindow>> windows = std::exchange(m_windows, {});
    for (const QPointer<HostWindow> &window : windows) {
        // A window closed earlier with WA_DeleteOnClose has already nulled its QPointer.
        if (window)
            delete window.data();
    }
    // Each view is a child of its window and has already died with it; this drops the remaining
    // records.
    m_views.clear();
}

HostWindow *QtWindowShell::findWindow(const QString &label) const
{
    for (const QPointer<HostWindow> &window : m_windows) {
        // Destroyed windows are skipped. labelTaken keeps labels unique, so the first match is the
        // only one.
        if (window && window->label() == label)
            return window;
    }
    return nullptr;
}

QtWindowShell::View *QtWindowShell::findView(const QString &label)
{
    for (View &view : m_views) {
        // A view closed by closeWebView keeps its record with a null widget until its destroyed
        // handler removes it, so such records must be skipped.
        if (view.label == label && view.widget)
            return &view;
    }
    return nullptr;
}

bool QtWindowShell::labelTaken(const QString &label) const
{
    // Windows and views share one label space, because a window's own view carries the window's
    // label.
    if (findWindow(label))
        return true;
    return std::any_of(m_views.cbegin(), m_views.cend(),
                       [&](const View &view) { return view.label == label && view.widget; });
}

QWebEngineView *QtWindowShell::createView(const QString &label, const QString &windowLabel, QWidget *parent,
                                          const QUrl &url)
{
    // The parent is the window, so the view is deleted with it.
    auto *widget = new QWebEngineView(parent);
    widget->setAcceptDrops(false);
    // The bridge's event router sends to every view when the target is empty, and to the one
    // labelled view otherwise.
    HostPageSetup setup{m_profile, &m_commands, m_siteConfig,
                        [this](const QString &target, const QString &event, const QJsonValue &payload) {
                            if (target.isEmpty())
                                emitToAll(event, payload);
                            else
                                emitTo(target, event, payload);
                        },
                        m_notificationsAvailable,
                        label == windowLabel ? ViewRole::AppWindow : ViewRole::WebView,
                        m_openExternally,
                        {}};
    // tellWindow stays empty for a window's own view; a child view reports to its window's page
    // under the window's label.
    if (label != windowLabel)
        setup.tellWindow = [this, windowLabel](const QString &event, const QJsonObject &payload) {
            emitTo(windowLabel, event, payload);
        };
    // The page is a child of the widget and dies with it. Its endpoint is kept as a QPointer so
    // later deliveries can check that it still exists.
    auto *page = new HostPage(label, setup, widget);
    BridgeEndpoint *endpoint = page->endpoint();
    widget->setPage(page);
    m_views.append({label, windowLabel, widget, endpoint});
    // Only records with a null widget are removed, so a newer view that reuses the label after
    // closeWebView keeps its record.
    connect(widget, &QObject::destroyed, this, [this, label] {
        m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                                     [&](const View &view) { return view.label == label && !view.widget; }),
                      m_views.end());
    });
    // Loading starts only after the view is registered, so events raised during the load can
    // already find it.
    widget->load(url);
    return widget;
}

QList<QString> QtWindowShell::windowLabels()
{
    return onMainThread([this] {
        QList<QString> labels;
        for (const QPointer<HostWindow> &window : std::as_const(m_windows)) {
            if (window)
                labels << window->label();
        }
        return labels;
    });
}

QList<WebViewRecord> QtWindowShell::webViews()
{
    return onMainThread([this] {
        QList<WebViewRecord> records;
        for (const View &view : std::as_const(m_views)) {
            if (view.widget)
                records.append({view.label, view.windowLabel});
        }
        return records;
    });
}

QString QtWindowShell::withWindow(const QString &label, const std::function<void(HostWindow &)> &operation)
{
    // Capturing by reference is sound because the caller waits until the operation has run.
    return onMainThread([&]() -> QString {
        HostWindow *window = findWindow(label);
        if (!window)
            return noWindow(label);
        operation(*window);
        return {};
    });
}

QString QtWindowShell::showWindow(const QString &label)
{
    return withWindow(label, [](HostWindow &window) { window.show(); });
}

QString QtWindowShell::hideWindow(const QString &label)
{
    return withWindow(label, [](HostWindow &window) { window.hide(); });
}

QString QtWindowShell::unminimizeWindow(const QString &label)
{
    return withWindow(label, [](HostWindow &window) {
        // Only the minimized bit is cleared; maximized or full-screen state is kept.
        if (window.isMinimized())
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    });
}

QString QtWindowShell::focusWindow(const QString &label)
{
    return withWindow(label, [](HostWindow &window) { window.bringToFront(); });
}

QString QtWindowShell::closeWebView(const QString &label)
{
    return onMainThread([&]() -> QString {
        View *view = findView(label);
        if (!view)
            return noWebView(label);
        // A window's own view cannot be closed alone, because that would leave the window without
        // content.
        if (view->label == view->windowLabel)
            return QStringLiteral("%1 是窗口自己的网页视图，请关闭窗口").arg(label);
        view->widget->hide();
        // deleteLater defers deletion to the event loop; createView's destroyed handler then
        // removes the record.
        view->widget->deleteLater();
        view->widget = nullptr; // gone for every later look-up
        return {};
    });
}

QString QtWindowShell::createWindow(const WindowRequest &wanted)
{
    return onMainThread([&]() -> QString {
        // The label is checked before the URL, so a taken label fails before anything is built.
        if (labelTaken(wanted.label))
            return QStringLiteral("标签 %1 已被占用").arg(wanted.label);
        const std::optional<QUrl> url = appUrlFromPath(wanted.url);
        if (!url)
            return QStringLiteral("窗口地址必须是应用内路径：%1").arg(wanted.url);

        // The shell is the window's listener; closeAll in the destructor removes every window
        // before the shell goes.
        auto *window = new HostWindow(wanted.label, *this);
        window->setWindowTitle(wanted.title);
        window->setWindowFlag(Qt::FramelessWindowHint, !wanted.decorations);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, wanted.alwaysOnTop);
        // A tool window stays out of the task bar.
        window->setWindowFlag(Qt::Tool, wanted.skipTaskbar);
        const QRect area = availableArea(nullptr);
        // The size is bounded by the primary screen's available area.
        const QSize size = boundedWindowSize({wanted.width, wanted.height}, area);
        window->resize(size);
        if (wanted.minWidth || wanted.minHeight) {
            // A missing side is bounded as 1 and then set to 0, so only the given side constrains.
            // Example: minWidth 400 alone gives a bounded width of 400 and a minimum height of 0.
            const QSize minimum = boundedWindowSize({wanted.minWidth.value_or(1), wanted.minHeight.value_or(1)}, area);
            window->setMinimumSize(wanted.minWidth ? minimum.width() : 0, wanted.minHeight ? minimum.height() : 0);
        }
        // Centering takes precedence over x and y.
        if (wanted.center) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(area.center());
            window->move(boundedWindowPosition(frame.topLeft(), window->size(), area));
        } else if (wanted.x || wanted.y) {
            // When only one coordinate is given, the other defaults to 0.
            window->move(boundedWindowPosition({wanted.x.value_or(0), wanted.y.value_or(0)}, window->size(), area));
        }
        // This runs after resize, so a fixed-size window is fixed at its final size.
        window->setResizable(wanted.resizable);
        m_windows.append(window);
        // removeAll of a null QPointer drops this window and any other already gone. The label is
        // copied because the window no longer exists at this point.
        connect(window, &QObject::destroyed, this, [this, label = wanted.label] {
            m_windows.removeAll(QPointer<HostWindow>());
            if (m_rules && !m_closingAll)
                m_rules->onDestroyed(label);
        });
        QWebEngineView *view = createView(wanted.label, wanted.label, window, *url);
        window->setOwnView(view);
        // reveal is reached through both connections; the QPointer makes a call after the window
        // is gone do nothing.
        const QPointer<HostWindow> painted(window);
        const auto reveal = [painted] {
            if (painted)
                painted->pagePainted();
        };
        // The bridge's pagePainted is the normal trigger; the own view has just been registered,
        // so findView finds it.
        if (const View *own = findView(wanted.label); own && own->endpoint)
            connect(own->endpoint, &BridgeEndpoint::pagePainted, window, reveal);
        // Successful loads wait for the bridge's paint signal instead.
        connect(view->page(), &QWebEnginePage::loadFinished, window, [reveal](bool ok) {
            if (!ok)
                reveal(); // an error page is all there will be
        });
        // This comes before the show calls below, so they only set m_wantShown and do not map the
        // window.
        window->paintBeforeShowing(kFirstPaintSafetyDelay);
        if (m_rules)
            m_rules->onWindowCreated(wanted);

        if (wanted.visible) {
            if (wanted.maximized)
                window->showMaximized();
            else
                window->show();
            if (wanted.focus)
                window->bringToFront();
        } else if (wanted.maximized) {
            window->setWindowState(Qt::WindowMaximized);
        }
        return {};
    });
}

QList<WindowState> QtWindowShell::windowStates()
{
    return onMainThread([this] {
        QList<WindowState> states;
        for (const QPointer<HostWindow> &window : std::as_const(m_windows)) {
            if (window)
                states.append({window->label(), window->onScreen(),
                               window->isMinimized(), window->isMaximized(),
                               window->isActiveWindow(), window->resizable()});
        }
        return states;
    });
}

QString QtWindowShell::windowAction(const QString &label, WindowAction action)
{
    return withWindow(label, [action](HostWindow &window) {
        switch (action) {
        case WindowAction::Show: window.show(); break;
        case WindowAction::Hide: window.hide(); break;
        case WindowAction::Close: window.close(); break; // goes through the close rule
        case WindowAction::Minimize: window.showMinimized(); break;
        case WindowAction::Unminimize:
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            break;
        case WindowAction::Focus:
            // Showing first lets a hidden window come up and be raised; during the first paint
            // both wishes are only recorded.
            window.show();
            window.bringToFront();
            break;
        case WindowAction::ToggleMaximize:
            if (window.isMaximized())
                window.showNormal();
            else
                window.showMaximized();
            break;
        }
    });
}

void QtWindowShell::showWindowThen(const QString &label, std::function<void(const QString &error)> done)
{
    // An unknown label reports its error through done at once. Otherwise done waits until the
    // window has appeared or is known not to appear.
    const QString error = windowAction(label, WindowAction::Show);
    HostWindow *window = error.isEmpty() ? findWindow(label) : nullptr;
    if (!window) {
        done(error);
        return;
    }
    window->whenFirstPaintSettled([done] { done({}); });
}

QString QtWindowShell::setAlwaysOnTop(const QString &label, bool value)
{
    return withWindow(label, [value](HostWindow &window) {
        // A flag change re-creates the native window, which would end the window's off-screen first paint.
        window.whenFirstPaintSettled([target = QPointer<HostWindow>(&window), value] {
            if (!target)
                return;
            // Visibility is read before the flag change, which hides the window.
            const bool visible = target->isVisible();
            target->setWindowFlag(Qt::WindowStaysOnTopHint, value);
            if (visible)
                target->show(); // changing a flag hides the window
        });
    });
}

QString QtWindowShell::monitorOf(const QString &label, MonitorInfo &monitor)
{
    // A window without a screen leaves monitor untouched, and the width check below reports that
    // case.
    QString error = withWindow(label, [&monitor](HostWindow &window) {
        const QScreen *screen = window.screen();
        if (!screen)
            return;
        const QRect area = screen->geometry();
        // Logical geometry is scaled to physical pixels. Example: a 1920×1080 screen at ratio 1.5
        // gives 2880×1620.
        const double scale = screen->devicePixelRatio();
        monitor = {int(std::lround(area.x() * scale)), int(std::lround(area.y() * scale)),
                   int(std::lround(area.width() * scale)), int(std::lround(area.height() * scale)), scale};
    });
    if (error.isEmpty() && monitor.width <= 0)
        error = QStringLiteral("窗口 %1 不在任何显示器上").arg(label);
    return error;
}

QString QtWindowShell::setFullscreen(const QString &label, bool value)
{
    return withWindow(label, [value](HostWindow &window) {
        if (value)
            window.showFullScreen();
        else
            window.showNormal();
    });
}

bool QtWindowShell::startDragging(const QString &label)
{
    return onMainThread([&] {
        HostWindow *window = findWindow(label);
        // Returns false when there is no native handle or the platform refuses a system move.
        return window && window->windowHandle() && window->windowHandle()->startSystemMove();
    });
}

QString QtWindowShell::createWebView(const WebViewRequest &wanted)
{
    return onMainThread([&]() -> QString {
        HostWindow *window = findWindow(wanted.windowLabel);
        if (!window)
            return noWindow(wanted.windowLabel);
        // The window is checked first, so an unknown window is reported ahead of a taken label.
        if (labelTaken(wanted.label))
            return QStringLiteral("标签 %1 已被占用").arg(wanted.label);
        const std::optional<QUrl> url = childWebViewUrl(wanted.url);
        if (!url)
            return QStringLiteral("网页视图只能打开 http、https 或应用内地址：%1").arg(wanted.url);
        QWebEngineView *view = createView(wanted.label, wanted.windowLabel, window, *url);
        // The child is bounded by its window's screen and then raised above the window's own view
        // and earlier children.
        view->setGeometry(boundedChildGeometry(wanted.x, wanted.y, wanted.width, wanted.height, childBounds(*window)));
        view->show();
        view->raise();
        return {};
    });
}

QString QtWindowShell::setWebViewPosition(const QString &label, int x, int y)
{
    return onMainThread([&]() -> QString {
        View *view = findView(label);
        if (!view)
            return noWebView(label);
        // Width and height 0 let boundedChildGeometry bound only the position; setWebViewSize
        // below bounds only the size, with position 0,0.
        view->widget->move(boundedChildGeometry(x, y, 0, 0, childBounds(*view->widget->window())).topLeft());
        return {};
    });
}

QString QtWindowShell::setWebViewSize(const QString &label, int width, int height)
{
    return onMainThread([&]() -> QString {
        View *view = findView(label);
        if (!view)
            return noWebView(label);
        view->widget->resize(boundedChildGeometry(0, 0, width, height, childBounds(*view->widget->window())).size());
        return {};
    });
}

QString QtWindowShell::setWebViewVisible(const QString &label, bool visible)
{
    return onMainThread([&]() -> QString {
        View *view = findView(label);
        if (!view)
            return noWebView(label);
        view->widget->setVisible(visible);
        // Raising keeps a view that is shown again above its sibling views.
        if (visible)
            view->widget->raise();
        return {};
    });
}

QString QtWindowShell::focusWebView(const QString &label)
{
    return onMainThread([&]() -> QString {
        View *view = findView(label);
        if (!view)
            return noWebView(label);
        view->widget->setFocus(Qt::OtherFocusReason);
        return {};
    });
}

void QtWindowShell::emitToAll(const QString &event, const QJsonValue &payload)
{
    // Unlike onMainThread, a broadcast never blocks: from another thread it is queued and returns
    // at once, so event and payload are captured by value.
    QMetaObject::invokeMethod(this, [this, event, payload] {
        for (const View &view : std::as_const(m_views)) {
            if (view.widget && view.endpoint)
                view.endpoint->deliverEvent(event, payload);
        }
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

bool QtWindowShell::emitTo(const QString &label, const QString &event, const QJsonValue &payload)
{
    return onMainThread([&] {
        View *view = findView(label);
        // Returns false when the label is unknown or its endpoint is gone.
        if (!view || !view->endpoint)
            return false;
        view->endpoint->deliverEvent(event, payload);
        return true;
    });
}

bool QtWindowShell::windowCloseRequested(const QString &label)
{
    // Without rules, and during closeAll, every close is allowed.
    if (m_closingAll || !m_rules)
        return true;
    return m_rules->onCloseRequested(label) == CloseDecision::Close;
}

void QtWindowShell::windowFocusChanged(const QString &label, bool focused)
{
    if (m_rules)
        m_rules->onFocusChanged(focused);
    // The event reaches only the window's own view, which shares the window's label.
    emitTo(label, QStringLiteral("shell:window-focus"), QJsonObject{{"label", label}, {"focused", focused}});
}

void QtWindowShell::windowResized(const QString &label, bool maximized)
{
    // Sent on every resize and every window-state change, so maximize and restore are reported as
    // well.
    emitTo(label, QStringLiteral("shell:window-resized"), QJsonObject{{"label", label}, {"maximized", maximized}});
}

} // namespace ovix
