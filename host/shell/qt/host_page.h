#pragma once

#include "bridge/bridge_endpoint.h"
#include "shell/navigation_policy.h"

#include <QJsonObject>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <functional>

class QWebEngineProfile;

namespace ovix {

struct HostPageSetup {
    QWebEngineProfile *profile = nullptr;
    const CommandTable *commands = nullptr;
    QJsonObject siteConfig;
    BridgeEndpoint::EventRouter routeEvent;
    std::function<bool()> notificationsAvailable;
    ViewRole role = ViewRole::WebView;
    // Opens an allowed URL with the system's default handler (a link clicked where it may not load).
    std::function<void(const QUrl &)> openExternally;
    // A child web view tells the page of its window what it does: "shell:webview-navigated" when its address or
    // title changes (in-page navigation included), "shell:webview-new-window" when it asks for a new window.
    std::function<void(const QString &event, const QJsonObject &payload)> tellWindow;
};

// A page of one web view with everything the host adds: the bridge endpoint on a web channel, the
// injected bridge script (it bails out on other origins), the feature-permission and navigation
// policies, and log lines that leave the session token out.
class HostPage : public QWebEnginePage {
    Q_OBJECT
public:
    HostPage(const QString &label, const HostPageSetup &setup, QObject *parent);

    BridgeEndpoint *endpoint() const { return m_endpoint; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    void answerFeatureRequest(const QUrl &origin, Feature feature);
    void noteEngineRefusal(const QWebEngineLoadingInfo &info);
    void logRefusal(const QUrl &url);
    void keepInApp(const QUrl &url);
    void followPage();
    void answerNewWindow(const QUrl &url);

    QString m_label;
    BridgeEndpoint *m_endpoint;
    std::function<bool()> m_notificationsAvailable;
    ViewRole m_role;
    std::function<void(const QUrl &)> m_openExternally;
    std::function<void(const QString &, const QJsonObject &)> m_tellWindow;
    QUrl m_lastRefused; // so that a refusal is logged once, not again when the load stops
    QUrl m_lastAppUrl;  // an app window's last page of the app, to return to
};

} // namespace ovix
