#pragma once

#include <QJsonObject>
#include <QString>

namespace ovix {

// The script injected into every page of a web view before its own scripts: it sets up
// window.__OVIX_BRIDGE__ (and the site configuration) when, and only when, the page is of the
// private origin.
QString bridgeScriptSource(const QString &label, const QJsonObject &siteConfig);

} // namespace ovix
