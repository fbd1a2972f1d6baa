#include "shell/qt/host_page.h"

#include "bridge/bridge_script.h"
#include "shell/page_permissions.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace ovix {

namespace {

// Page loads with their wall-clock time, for the start-up benchmark:
// QT_LOGGING_RULES="ovix.pageload.info=true".
Q_LOGGING_CATEGORY(lcPageLoad, "ovix.pageload", QtWarningMsg)

} // namespace

HostPage::HostPage(const QString &label, const HostPageSetup &setup, QObject *parent)
    : QWebEnginePage(setup.profile, parent),
      m_endpoint(new BridgeEndpoint(label, this, *setup.commands, setup.routeEvent, this)),
      m_notificationsAvailable(setup.notificationsAvailable)
{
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

    connect(this, &QWebEnginePage::featurePermissionRequested, this, &HostPage::answerFeatureRequest);
    connect(this, &QWebEnginePage::loadFinished, this, [this, label](bool ok) {
        qCInfo(lcPageLoad).noquote() << "page loaded:" << label << url().toString() << ok
                                     << QDateTime::currentMSecsSinceEpoch();
    });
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
