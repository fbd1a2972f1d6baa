#include "app/app_options.h"
#include "app/exit_deadline.h"
#include "app/host_app.h"
#include "app/identity.h"
#include "app/render_mode.h"
#include "app/server_config.h"
#include "app/single_instance.h"
#include "platform/platform_services.h"
#include "platform/process.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (const auto answer = ovix::immediateAnswer(rawArguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }

    ovix::HostApp::registerAppScheme();
    // Without a GPU for the web engine (a virtual display, a remote session), the windows composite the pages in
    // software as well: an OpenGL context here would be a software rasteriser that costs this process tens of
    // MiB and gains nothing.
    const QByteArray backend = ovix::quickBackendFor(
        ovix::webEngineGpuDisabled(rawArguments, qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")), qgetenv("QT_QUICK_BACKEND"));
    if (!backend.isEmpty())
        qputenv("QT_QUICK_BACKEND", backend);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ovix::identity::kExecutableName));
    QApplication::setOrganizationName(QStringLiteral("harlume"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(ovix::identity::kDisplayName));
    QApplication::setApplicationVersion(QString::fromLatin1(ovix::identity::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(ovix::identity::kExecutableName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tray/tray-normal.png")));
    // Closing the last window never ends the process; only an explicit exit with a code does.
    QApplication::setQuitOnLastWindowClosed(false);

    ovix::AppOptions options = ovix::parseAppOptions(QApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "ovix-im: %s\n", qPrintable(options.error));
        return 2;
    }
    QStringList problems;
    const ovix::PlatformDefaults defaults = ovix::platformDefaults();
    const ovix::ServerAddresses servers = ovix::withConfiguredAddresses(
        {options.apiBase, options.pushUrl}, {defaults.userConfigFile, defaults.systemConfigFile}, &problems);
    for (const QString &problem : problems)
        std::fprintf(stderr, "ovix-im: %s\n", qPrintable(problem));
    options.apiBase = servers.apiBase;
    options.pushUrl = servers.pushUrl;

    ovix::SingleInstance instance(ovix::singleInstanceServerPath(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), options.resolvedProfileDir(),
        ovix::singleInstanceName(ovix::currentUserId(), options.profileDir)));
    if (!instance.claimOrHandOver())
        return 0;

    // Connected before the host's own handlers, which stop the tasks it can stop; whatever cannot be stopped
    // does not keep the process past the deadline.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { ovix::armExitDeadline(std::chrono::milliseconds(2800)); });
    ovix::HostApp host(options, instance);
    // Asked to end from outside (logout, Ctrl+C): leave the event loop as the tray's "exit" does.
    const auto termination = ovix::watchTerminationRequests([](int) { QCoreApplication::exit(0); });
    return host.run();
}
