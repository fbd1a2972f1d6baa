#pragma once

#include "shell/background_workers.h"
#include "shell/window_registry.h"

#include <chrono>
#include <functional>

namespace ovix {

class StateRegistry;

struct WindowRuleTimings {
    std::chrono::milliseconds loginWatchInterval{500};
    int loginWatchAttempts = 10;
    std::chrono::milliseconds rebuildDelay{60};
};

enum class CloseDecision { HideInstead, Close };

// What the host decides about its windows: closing hides the only main-family window, focus stops
// the tray flashing, a closed main window is rebuilt on reveal, and the login window is brought
// forward once it appears. Everything goes through the registry, so the rules run without Qt
// windows in tests.
class WindowRules {
public:
    using ErrorLog = std::function<void(const QString &line)>;

    WindowRules(WindowRegistry &registry, StateRegistry &states, BackgroundWorkers &workers,
                WindowRuleTimings timings = {}, ErrorLog logError = {});

    static bool isMainFamily(const QString &label) { return label.contains(QLatin1String("main")); }
    static bool isBrowserPage(const QString &label) { return label.startsWith(QLatin1String("browser_page_")); }

    void onFocusChanged(bool focused);
    // Applies the close rule for window `label`; when it answers HideInstead the window has been hidden
    // and the close must be cancelled.
    CloseDecision onCloseRequested(const QString &label);
    void onDestroyed(const QString &label);
    // A window was created (by a page or by the rules): a main window's address is kept, so that a main
    // window closed while another window stayed open comes back on the same session; the login window
    // ends that session, and a rebuild then opens the root route. Main thread only.
    void onWindowCreated(const WindowRequest &created);

    // `reveal_main_window`: answers whether a main-family window existed; when none did, a worker
    // rebuilds "main".
    bool revealMainWindow();
    // `close_child_webviews`: closes the web views inside window `label`, except its own.
    void closeChildWebviews(const QString &label);
    // Closes every in-app browser page (label "browser_page_...").
    void closeBrowserWebviews();
    void startLoginWatcher();

private:
    void stopFlashing();
    void rebuildMainWindow(const StopSignal &stop, const QString &url);

    WindowRegistry &m_registry;
    StateRegistry &m_states;
    BackgroundWorkers &m_workers;
    WindowRuleTimings m_timings;
    ErrorLog m_logError;
    QString m_mainUrl = QStringLiteral("/");
};

} // namespace ovix
