/*
 * Applies the host's window policy through a WindowRegistry. A close request may become a hide,
 * focus and reveal stop the tray flash, and a missing main window is rebuilt on a background
 * worker. onWindowCreated keeps the main URL. revealMainWindow copies that URL into the rebuild
 * task when it spawns it, so later changes do not reach a rebuild already queued. Each worker gets
 * a StopSignal and returns early when sleepFor answers false.
 */
#include "shell/window_rules.h"

#include "app/state_registry.h"
#include "tray/tray_flash_state.h"

#include <cstdio>

namespace ovix {

namespace {

void writeToStandardError(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

WindowRules::WindowRules(WindowRegistry &registry, StateRegistry &states, BackgroundWorkers &workers,
                         WindowRuleTimings timings, ErrorLog logError)
    : m_registry(registry), m_states(states), m_workers(workers), m_timings(timings),
      m_logError(logError ? std::move(logError) : ErrorLog(writeToStandardError))
{
}

void WindowRules::stopFlashing()
{
    if (auto flash = m_states.get<TrayFlashState>())
        flash->flashing.exchange(false);
}

void WindowRules::onFocusChanged(bool focused)
{
    if (focused)
        stopFlashing();
}

CloseDecision WindowRules::onCloseRequested(const QString &label)
{
    // The window is hidden only when fewer than two windows exist. With "main" and "main_login"
    // both open, closing "main" really closes it and its child views.
    if (isMainFamily(label) && m_registry.windowLabels().size() < 2) {
        m_registry.hideWindow(label);
        return CloseDecision::HideInstead;
    }
    closeChildWebviews(label);
    return CloseDecision::Close;
}

void WindowRules::onDestroyed(const QString &label)
{
    closeChildWebviews(label);
}

void WindowRules::onWindowCreated(const WindowRequest &created)
{
    if (created.label == QLatin1String("main"))
        m_mainUrl = created.url;
    else if (isMainFamily(created.label))
        m_mainUrl = QStringLiteral("/");
}

void WindowRules::closeChildWebviews(const QString &label)
{
    for (const WebViewRecord &view : m_registry.webViews()) {
        // The check view.label != label skips the window's own web view, whose windowLabel equals
        // its label.
        if (view.label != label && view.windowLabel == label)
            m_registry.closeWebView(view.label); // one that fails to close is left open
    }
}

void WindowRules::closeBrowserWebviews()
{
    for (const WebViewRecord &view : m_registry.webViews()) {
        if (isBrowserPage(view.label))
            m_registry.closeWebView(view.label);
    }
}

bool WindowRules::revealMainWindow()
{
    stopFlashing();
    bool matched = false;
    for (const QString &label : m_registry.windowLabels()) {
        if (!isMainFamily(label))
            continue;
        matched = true;
        // Each step is tried even when the one before failed.
        m_registry.showWindow(label);
        m_registry.unminimizeWindow(label);
        m_registry.focusWindow(label);
    }
    if (!matched)
        m_workers.spawn([this, url = m_mainUrl](const StopSignal &stop) { rebuildMainWindow(stop, url); });
    return matched;
}

void WindowRules::rebuildMainWindow(const StopSignal &stop, const QString &url)
{
    closeBrowserWebviews();
    // rebuildDelay separates closing the browser pages from creating the window. A false answer
    // means the worker was told to stop, so nothing is created.
    if (!stop.sleepFor(m_timings.rebuildDelay))
        return;
    WindowRequest wanted = mainWindowRequest(true);
    wanted.url = url;
    const QString error = m_registry.createWindow(wanted);
    if (!error.isEmpty()) {
        m_logError(QStringLiteral("[tray] 重新打开主窗口失败: %1\n").arg(error));
        return;
    }
    // Show and focus run only once creation has succeeded.
    m_registry.showWindow(QStringLiteral("main"));
    m_registry.focusWindow(QStringLiteral("main"));
}

void WindowRules::startLoginWatcher()
{
    m_workers.spawn([this](const StopSignal &stop) {
        const QString login = QStringLiteral("main_login");
        // With the default timings, 10 attempts 500 ms apart watch for about five seconds. The
        // watcher stops at the first time it sees the window.
        for (int attempt = 0; attempt < m_timings.loginWatchAttempts; ++attempt) {
            if (!stop.sleepFor(m_timings.loginWatchInterval))
                return;
            if (m_registry.windowLabels().contains(login)) {
                m_registry.showWindow(login);
                m_registry.focusWindow(login);
                return;
            }
        }
    });
}

} // namespace ovix
