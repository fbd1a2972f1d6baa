#pragma once

#include "bridge/bridge_endpoint.h"

#include <QJsonObject>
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
};

// A page of one web view with everything the host adds: the bridge endpoint on a web channel, the
// injected bridge script (it bails out on other origins), the feature-permission policy and the
// page-load log line.
class HostPage : public QWebEnginePage {
    Q_OBJECT
public:
    HostPage(const QString &label, const HostPageSetup &setup, QObject *parent);

    BridgeEndpoint *endpoint() const { return m_endpoint; }

private:
    void answerFeatureRequest(const QUrl &origin, Feature feature);

    BridgeEndpoint *m_endpoint;
    std::function<bool()> m_notificationsAvailable;
};

} // namespace ovix
