#pragma once
// Serves a built client from a directory: its files, and index.html (with the run-time site
// configuration injected) for every other page path so client-side routes load.
#include "http/HttpTypes.h"

#include <QString>
#include <optional>

namespace ovix {

class ClientFiles {
public:
    ClientFiles(QString rootDir, QString apiBase, QString pushUrl);

    bool enabled() const { return !m_root.isEmpty(); }
    // Nothing when the path is not a page or file of the client.
    std::optional<HttpResponse> serve(const HttpRequest &request) const;

    // index.html text with `window.__OVIX_CONFIG__` set before any other script runs.
    static QByteArray injectConfig(const QByteArray &html, const QString &apiBase, const QString &pushUrl);

private:
    QString m_root;
    QString m_apiBase;
    QString m_pushUrl;
};

} // namespace ovix
