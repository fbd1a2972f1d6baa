/*
 * Answers requests from the embedded table. Only the app host (kAppHost) and GET or HEAD pass. The
 * path is then resolved through findAsset, and the brotli body is decoded in memory and handed to
 * the job in a QBuffer.
 */
#include "assets/asset_scheme_handler.h"

#include "assets/asset_lookup.h"
#include "assets/brotli_decode.h"
#include "shell/app_origin.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace ovix {

AssetSchemeHandler::AssetSchemeHandler(std::span<const EmbeddedFile> files, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_files(files)
{
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kAppHost)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (job->requestMethod() != "GET" && job->requestMethod() != "HEAD") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    const EmbeddedFile *file = findAsset(m_files, path);
    if (!file) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    std::optional<QByteArray> body = brotliDecode(file->compressed, file->originalSize);
    if (!body) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job is the buffer's parent, so the buffer lives as long as the job does.
    auto *buffer = new QBuffer(job);
    buffer->setData(std::move(*body));
    buffer->open(QIODevice::ReadOnly);
    // The type comes from the matched file, not the request, so "/login" answered by "/index.html"
    // is served as HTML.
    job->reply(contentTypeFor(QString::fromUtf8(file->path.data(), qsizetype(file->path.size()))), buffer);
}

} // namespace ovix
