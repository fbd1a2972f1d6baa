#pragma once
// Serves a built client from a directory: its files, and index.html (with the run-time site
// configuration injected) for every other page path so client-side routes load.
#include "http/HttpTypes.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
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
    // Sets a gzip body when the browser takes one and the type is worth it; files are compressed once per version.
    void compressFor(const HttpRequest &request, HttpResponse &response, const QString &cacheKey = {}) const;

    struct Compressed {
        QDateTime modified;
        qint64 size = 0;
        QByteArray body;
    };
    mutable QMutex m_cacheLock;
    mutable QHash<QString, Compressed> m_compressed;
    QString m_root;
    QString m_apiBase;
    QString m_pushUrl;
};

} // namespace ovix
