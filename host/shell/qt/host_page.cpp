#include "shell/qt/host_page.h"

#include "bridge/bridge_script.h"
#include "shell/app_origin.h"
#include "shell/log_redaction.h"
#include "shell/page_permissions.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace ovix {

namespace {

// Page loads with their wall-clock time, for the start-up benchmark:
// QT_LOGGING_RULES="ovix.pageload.info=true".
Q_LOGGING_CATEGORY(lcPageLoad, "ovix.pageload", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNavigation, "ovix.navigation")
// The pages' console, under the category and levels Qt's own forwarding uses.
Q_LOGGING_CATEGORY(lcConsole, "js", QtWarningMsg)

} // namespace

HostPage::HostPage(const QString &label, const HostPageSetup &setup, QObject *parent)
    : QWebEnginePage(setup.profile, parent),
      m_label(label),
      m_endpoint(new BridgeEndpoint(
          label, [page = QPointer<QWebEnginePage>(this)] { return page ? page->url() : QUrl(); }, *setup.commands,
          setup.routeEvent, this)),
      m_notificationsAvailable(setup.notificationsAvailable),
      m_role(setup.role),
      m_openExternally(setup.openExternally),
      m_tellWindow(setup.tellWindow)
{
    // The app's own "复制" buttons write to the system clipboard through the page's clipboard interface. Only
    // app windows, whose main frame never leaves the app, may; the in-app browser's pages may not.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, m_role == ViewRole::AppWindow);

    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("ovixHost"), m_endpoint);
    setWebChannel(channel);

    QWebEngineScript script;
    script.setName(QStringLiteral("ovix-bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(bridgeScriptSource(label, setup.siteConfig));
    scripts().insert(script);

    connect(this, &QWebEnginePage::loadingChanged, this, &HostPage::noteEngineRefusal);
    connect(this, &QWebEnginePage::urlChanged, this, &HostPage::keepInApp);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &HostPage::answerFeatureRequest);
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &request) { answerNewWindow(request.requestedUrl()); });
    if (m_role == ViewRole::WebView && m_tellWindow) {
        connect(this, &QWebEnginePage::urlChanged, this, &HostPage::followPage);
        connect(this, &QWebEnginePage::titleChanged, this, &HostPage::followPage);
    }
    connect(this, &QWebEnginePage::loadFinished, this, [this, label](bool ok) {
        qCInfo(lcPageLoad).noquote() << "page loaded:" << label << loggableUrl(url()) << ok
                                     << QDateTime::currentMSecsSinceEpoch();
    });
}

bool HostPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    switch (decideNavigation(m_role, {url, isMainFrame, type == NavigationTypeLinkClicked})) {
    case NavigationVerdict::Load:
        return true;
    case NavigationVerdict::OpenExternally:
        // Not from inside the engine's navigation callback: the handler starts a process.
        if (m_openExternally)
            QMetaObject::invokeMethod(this, [open = m_openExternally, url] { open(url); }, Qt::QueuedConnection);
        return false;
    case NavigationVerdict::Refuse:
        break;
    }
    logRefusal(url);
    return false;
}

void HostPage::noteEngineRefusal(const QWebEngineLoadingInfo &info)
{
    // A clicked link of an unknown scheme is refused by the engine's scheme policy without asking
    // acceptNavigationRequest; the main frame's load just stops. Log it like the host's own refusals.
    const bool stopped = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
                         || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    if (stopped && info.url() != m_lastRefused
        && decideNavigation(m_role, {info.url(), true, true}) == NavigationVerdict::Refuse)
        logRefusal(info.url());
}

void HostPage::keepInApp(const QUrl &url)
{
    // The engine commits some navigations without asking acceptNavigationRequest (a script setting location to
    // about:blank): an app window that ended up outside the app goes back to its last app page.
    if (m_role != ViewRole::AppWindow || url.isEmpty())
        return;
    if (isAppOrigin(url)) {
        m_lastAppUrl = url;
        return;
    }
    logRefusal(url);
    if (m_lastAppUrl.isValid())
        QMetaObject::invokeMethod(this, [this] { load(m_lastAppUrl); }, Qt::QueuedConnection);
}

void HostPage::followPage()
{
    // The in-app browser's address bar, reload, copy and open-outside follow the page, also after pushState.
    if (!url().isEmpty())
        m_tellWindow(QStringLiteral("shell:webview-navigated"),
                     QJsonObject{{"label", m_label}, {"url", url().toString()}, {"title", title()}});
}

void HostPage::answerNewWindow(const QUrl &url)
{
    switch (decideNewWindow(m_role, url)) {
    case NavigationVerdict::Load:
        if (m_tellWindow)
            m_tellWindow(QStringLiteral("shell:webview-new-window"), QJsonObject{{"label", m_label}, {"url", url.toString()}});
        return;
    case NavigationVerdict::OpenExternally:
        if (m_openExternally)
            QMetaObject::invokeMethod(this, [open = m_openExternally, url] { open(url); }, Qt::QueuedConnection);
        return;
    case NavigationVerdict::Refuse:
        logRefusal(url);
        return;
    }
}

void HostPage::logRefusal(const QUrl &url)
{
    m_lastRefused = url;
    qCWarning(lcNavigation).noquote() << "navigation refused:" << m_label << loggableUrl(url);
}

void HostPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                        const QString &sourceID)
{
    // The engine's own messages quote URLs in full, e.g. a push socket that failed to connect.
    const QByteArray file = loggableUrl(QUrl(sourceID)).toUtf8();
    QMessageLogger logger(file.constData(), lineNumber, nullptr, lcConsole().categoryName());
    const QString text = withoutTokens(message);
    switch (level) {
    case InfoMessageLevel:
        if (lcConsole().isInfoEnabled())
            logger.info().noquote() << text;
        break;
    case WarningMessageLevel:
        if (lcConsole().isWarningEnabled())
            logger.warning().noquote() << text;
        break;
    case ErrorMessageLevel:
        if (lcConsole().isCriticalEnabled())
            logger.critical().noquote() << text;
        break;
    }
}

void HostPage::answerFeatureRequest(const QUrl &origin, Feature feature)
{
    PageFeature kind = PageFeature::Other;
    if (feature == Notifications)
        kind = PageFeature::Notifications;
    else if (feature == MediaAudioCapture || feature == MediaVideoCapture || feature == MediaAudioVideoCapture)
        kind = PageFeature::MediaCapture;
    const bool available = kind == PageFeature::Notifications && m_notificationsAvailable && m_notificationsAvailable();
    setFeaturePermission(origin, feature,
                         grantsFeature(origin, kind, available) ? PermissionGrantedByUser : PermissionDeniedByUser);
}

} // namespace ovix
