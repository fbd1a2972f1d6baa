/*
 * Serves a built web client from a root directory. serve answers GET and HEAD with the matching
 * file under the root. For a page request it instead returns index.html, rewritten by injectConfig
 * so the client learns its API base and push URL. Both paths go through compressFor, which gzips
 * text-like bodies when the request accepts gzip. compressFor caches compressed files by canonical
 * path, and a mutex guards that cache because the const methods share it. An empty root turns
 * serving off, and serve then returns nothing so the caller can route the request elsewhere.
 */
#include "http/ClientFiles.h"
#include "http/Gzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace ovix {

ClientFiles::ClientFiles(QString rootDir, QString apiBase, QString pushUrl)
    : m_root(rootDir.isEmpty() ? QString() : QDir(rootDir).canonicalPath()),
      m_apiBase(std::move(apiBase)), m_pushUrl(std::move(pushUrl))
{
}

QByteArray ClientFiles::injectConfig(const QByteArray &html, const QString &apiBase, const QString &pushUrl)
{
    QJsonObject config{{"apiBase", apiBase}, {"pushUrl", pushUrl}};
    // "<" is escaped so no value can end the script element.
    QByteArray json = QJsonDocument(config).toJson(QJsonDocument::Compact).replace("<", "\\u003c");
    const QByteArray script = "<script>window.__OVIX_CONFIG__=" + json + ";</script>";
    QByteArray out = html;
    // The lower-cased copy only finds the position, and byte lower-casing keeps lengths, so the
    // index fits the original. For example, "<HEAD lang=x>" gets the script right after its ">",
    // while a page with no head gets it prepended.
    const qsizetype head = out.toLower().indexOf("<head");
    if (head >= 0) {
        const qsizetype close = out.indexOf('>', head);
        if (close >= 0)
            return out.insert(close + 1, script);
    }
    return script + out;
}

namespace {

bool worthCompressing(const QByteArray &contentType)
{
    return contentType.startsWith("text/") || contentType.contains("javascript") || contentType.contains("json") ||
           contentType.contains("svg") || contentType.contains("wasm");
}

} // namespace

void ClientFiles::compressFor(const HttpRequest &request, HttpResponse &response, const QString &cacheKey) const
{
    if (!worthCompressing(response.contentType))
        return;
    // Added before the Accept-Encoding check so caches keep gzip and plain copies apart even when
    // this client gets the plain one.
    response.addHeader("Vary", "Accept-Encoding");
    if (!acceptsGzip(request.header("accept-encoding")))
        return;
    QByteArray compressed;
    if (cacheKey.isEmpty()) {
        compressed = gzipCompress(response.body);
    } else {
        const QFileInfo info(cacheKey);
        QMutexLocker lock(&m_cacheLock);
        Compressed &entry = m_compressed[cacheKey];
        // A cached entry is reused only while the file's modification time and size match; an
        // empty body, as after a failed compression, is recompressed.
        if (entry.body.isEmpty() || entry.modified != info.lastModified() || entry.size != info.size())
            entry = {info.lastModified(), info.size(), gzipCompress(response.body)};
        compressed = entry.body;
    }
    // A failed compression leaves the plain body and sends no Content-Encoding header.
    if (compressed.isEmpty())
        return;
    response.body = compressed;
    response.addHeader("Content-Encoding", "gzip");
}

std::optional<HttpResponse> ClientFiles::serve(const HttpRequest &request) const
{
    if (!enabled() || (request.method != "GET" && request.method != "HEAD"))
        return std::nullopt;

    const QString relative = QDir::cleanPath(QStringLiteral(".") + request.path);
    const QFileInfo candidate(QDir(m_root).filePath(relative));
    const QString canonical = candidate.canonicalFilePath();
    // A missing file has an empty canonical path and fails this test, as does any path whose
    // symlinks resolve outside the root.
    const bool insideRoot = canonical.startsWith(m_root + '/');
    // index.html is never sent raw, so it always carries the injected config.
    const bool isIndex = canonical == QDir(m_root).filePath(QStringLiteral("index.html"));
    if (insideRoot && candidate.isFile() && !isIndex) {
        QFile file(canonical);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        HttpResponse response;
        response.contentType = QMimeDatabase().mimeTypeForFile(canonical).name().toUtf8();
        response.body = file.readAll();
        compressFor(request, response, canonical);
        return response;
    }

    // Page paths (a browser asking for HTML) fall back to the client's index page.
    const bool wantsPage = request.header("accept").contains("text/html") || request.path == "/";
    if (!wantsPage)
        return std::nullopt;
    QFile index(QDir(m_root).filePath(QStringLiteral("index.html")));
    if (!index.open(QIODevice::ReadOnly))
        return std::nullopt;
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.body = injectConfig(index.readAll(), m_apiBase, m_pushUrl);
    response.addHeader("Cache-Control", "no-cache");
    // No cache key is given, so the injected page is compressed afresh on each request.
    compressFor(request, response);
    return response;
}

} // namespace ovix
