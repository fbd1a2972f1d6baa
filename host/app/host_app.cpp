#include "app/host_app.h"

#include "app/single_instance.h"
#include "assets/asset_scheme_handler.h"
#include "commands/app_commands.h"
#include "commands/credential_commands.h"
#include "commands/ocr_commands.h"
#include "commands/screenshot_commands.h"
#include "commands/server_commands.h"
#include "commands/shell_commands.h"
#include "commands/sound_commands.h"
#include "commands/update_commands.h"
#include "platform/platform_services.h"
#include "services/screenshot/qt_screen_grabber.h"
#include "services/screenshot/screenshot_state.h"
#include "services/update/update_download_state.h"
#include "shell/app_origin.h"
#include "shell/log_redaction.h"
#include "shell/qt/frameless_resizer.h"
#include "shell/qt/qt_window_shell.h"
#include "shell/window_rules.h"
#include "sound/sound_state.h"
#include "sound/tone_player.h"
#include "tray/qt_tray.h"
#include "tray/tray_flash_loop.h"
#include "tray/tray_flash_state.h"
#include "tray/tray_menu_handler.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNotification>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace ovix {

void HostApp::registerAppScheme()
{
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

HostApp::HostApp(const AppOptions &options, SingleInstance &instance) : m_instance(instance)
{
    setUpProfile(options);

    PlatformServices platform = makePlatformServices([this] { m_instance.release(); },
                                                     QStringLiteral("com.harlume.ovix"), QStringLiteral("login"));
    m_desktop = std::move(platform.desktop);
    m_defaults = platform.defaults;
    m_windows = std::make_unique<QtWindowShell>(m_profile, m_commands, options.siteConfig());
    m_rules = std::make_unique<WindowRules>(*m_windows, m_states, m_workers);
    m_windows->setRules(m_rules.get());
    m_windows->setNotificationsAvailable([this] { return m_desktop->notificationPermission() == "granted"; });
    m_windows->setExternalOpener([this](const QUrl &url) {
        const QString error = m_desktop->openUrl(url);
        if (!error.isEmpty())
            qWarning().noquote() << "cannot open a link outside:" << loggableUrl(url);
    });
    // A clicked notification that leads somewhere: the main window comes forward and opens it.
    m_desktop->setNotificationActionHandler([this](const QString &tag) {
        m_rules->revealMainWindow();
        m_windows->windowAction(QStringLiteral("main"), WindowAction::Focus);
        m_windows->emitTo(QStringLiteral("main"), QStringLiteral("notification-open"), tag);
    });
    // Web notifications of the client's pages go to the desktop like the host's own.
    m_profile->setNotificationPresenter([this](std::unique_ptr<QWebEngineNotification> notification) {
        m_desktop->showNotification(notification->title(), notification->message());
    });

    // State objects in their order; the tray's comes with the tray.
    m_states.manage(std::make_shared<SoundState>(), QStringLiteral("SoundState"));
    m_states.manage(std::make_shared<ScreenshotState>(), QStringLiteral("ScreenshotState"));
    m_states.manage(std::make_shared<UpdateDownloadState>(), QStringLiteral("UpdateDownloadState"));
    m_tonePlayer = std::make_unique<TonePlayer>(TonePlayerConfig::fromEnvironment(m_defaults.soundPlayer));

    addAppCommands(m_commands, m_states, *m_rules);
    addSoundCommands(m_commands, m_states, *m_tonePlayer);
    addShellCommands(m_commands, *m_windows, *m_desktop);
    addOcrCommands(m_commands);
    addServerCommands(m_commands, [this](const ServerAddresses &servers) {
        const QString error = saveServerAddresses(m_defaults.userConfigFile, servers);
        if (error.isEmpty())
            m_windows->setSiteConfig(servers.asSiteConfig());
        return error;
    });
    addScreenshotCommands(m_commands, m_states, m_screenGrabber);
    UpdateDownloadEnv updateEnv;
    updateEnv.downloadsFolder = [](QString &folder) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        return folder.isEmpty() ? QStringLiteral("系统没有下载目录") : QString();
    };
    // The download runs on the task pool; the desktop is reached from the main thread.
    updateEnv.openFile = [this](const QString &path) {
        QString error;
        QMetaObject::invokeMethod(qApp, [&] { error = m_desktop->openUrl(QUrl::fromLocalFile(path)); },
                                  Qt::BlockingQueuedConnection);
        return error;
    };
    addUpdateCommands(m_commands, m_states, updateEnv);
    // The task pool is waited for at exit: running checks and downloads are stopped rather than finished first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] {
        if (const auto update = m_states.get<UpdateDownloadState>())
            stopUpdateTasks(*update, std::chrono::milliseconds(1500));
    });
    addCredentialCommands(m_commands, std::move(platform.credentials));

    qApp->installEventFilter(new FramelessResizer(qApp));

    setUpTray();
    m_rules->startLoginWatcher();

    QObject::connect(&m_instance, &SingleInstance::reopenRequested, qApp, [this] { reopen(); });

    const QString error = m_windows->createWindow(mainWindowRequest(false));
    if (!error.isEmpty())
        qFatal("cannot create the main window: %s", qPrintable(error));
}

HostApp::~HostApp()
{
    // Workers may be waiting for the main thread; serve them while they finish.
    m_workers.stopAndJoin([] { QCoreApplication::processEvents(); });
    m_tray.reset();
    if (const auto sound = m_states.get<SoundState>()) {
        TonePlayer::stop(sound->message);
        TonePlayer::stop(sound->call);
    }
    m_windows->setRules(nullptr);
    m_windows->closeAll(); // pages go before their profile
    m_windows.reset();
    delete m_profile;
}

namespace {

// A file the client downloads (a file message's card) is saved in the Downloads folder under the name the
// server gave it, which the engine has already made safe and unique. Downloads that another page starts are
// not saved: nothing outside the app decides what lands on the disk.
void saveAppDownload(QWebEngineDownloadRequest *download)
{
    const QWebEnginePage *page = download->page();
    if (!page || !isAppOrigin(page->url())) {
        qWarning().noquote() << "download refused from" << loggableUrl(page ? page->url() : QUrl());
        download->cancel();
        return;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    download->setDownloadDirectory(dir);
    download->accept();
}

} // namespace

void HostApp::setUpProfile(const AppOptions &options)
{
    const QString dir = options.resolvedProfileDir();
    QDir().mkpath(dir);

    m_profile = new QWebEngineProfile(QStringLiteral("ovix"));
    m_profile->setPersistentStoragePath(dir);
    m_profile->setCachePath(dir + QStringLiteral("/cache"));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // The app scheme is a local scheme, whose pages may not reach the network by default; the client must
    // reach its API and push servers.
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // A scheme the engine cannot load (mailto:, tel:, sftp:, ...) reaches acceptNavigationRequest only when the user
    // asked for it (a click), and the engine launches it only when that answers true, which the navigation policy
    // never does: it hands mailto/tel to the desktop itself and refuses the rest. With no such navigation allowed at
    // all, a mailto: link in the in-app browser did nothing.
    m_profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    m_assets = std::make_unique<AssetSchemeHandler>(embeddedClientFiles());
    m_profile->installUrlSchemeHandler(kAppScheme, m_assets.get());
    QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_profile, &saveAppDownload);
}

void HostApp::setUpTray()
{
    m_trayHandler = std::make_unique<TrayMenuHandler>(*m_rules, *m_windows, *m_windows, *m_desktop,
                                                      [this](bool checked) {
                                                          if (m_tray)
                                                              m_tray->setNotificationsChecked(checked);
                                                      });
    m_tray = std::make_unique<QtTray>(*m_trayHandler);

    auto flash = std::make_shared<TrayFlashState>();
    m_states.manage(flash, QStringLiteral("TrayFlashState"));
    QtTray *tray = m_tray.get();
    m_workers.spawn([flash, tray](const StopSignal &stop) { runTrayFlashLoop(*flash, *tray, stop); });
}

void HostApp::reopen()
{
    m_rules->revealMainWindow();
    m_windows->emitToAll(QStringLiteral("win-show"));
}

int HostApp::run()
{
    return QApplication::exec();
}

} // namespace ovix
