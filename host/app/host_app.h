#pragma once

#include "app/app_options.h"
#include "app/state_registry.h"
#include "platform/platform_defaults.h"
#include "commands/command_table.h"
#include "services/screenshot/qt_screen_grabber.h"
#include "shell/background_workers.h"

#include <memory>

class QWebEngineProfile;

namespace ovix {

class AssetSchemeHandler;
class DesktopServices;
class QtTray;
class QtWindowShell;
class SingleInstance;
class TonePlayer;
class TrayMenuHandler;
class WindowRules;

// The running host: builds the profile that serves the embedded client, the command table, the
// windows, the tray and its flash loop, and opens the hidden main window.
class HostApp {
public:
    HostApp(const AppOptions &options, SingleInstance &instance);
    ~HostApp();
    HostApp(const HostApp &) = delete;
    HostApp &operator=(const HostApp &) = delete;

    // Runs the event loop; returns the exit code.
    int run();

    // Registers the private scheme; must run before the QApplication is created.
    static void registerAppScheme();

private:
    void setUpProfile(const AppOptions &options);
    void setUpTray();
    void reopen();

    SingleInstance &m_instance;
    StateRegistry m_states;
    BackgroundWorkers m_workers;
    CommandTable m_commands;
    QtScreenGrabber m_screenGrabber;
    QWebEngineProfile *m_profile = nullptr;
    std::unique_ptr<AssetSchemeHandler> m_assets;
    std::unique_ptr<DesktopServices> m_desktop;
    PlatformDefaults m_defaults;
    std::unique_ptr<TonePlayer> m_tonePlayer;
    std::unique_ptr<QtWindowShell> m_windows;
    std::unique_ptr<WindowRules> m_rules;
    std::unique_ptr<TrayMenuHandler> m_trayHandler;
    std::unique_ptr<QtTray> m_tray;
};

} // namespace ovix
