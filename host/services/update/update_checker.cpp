/*
 * Validates the manifest address, fetches it with Qt networking inside a local event loop, and
 * hands the body to the manifest parser with the own version and platform keys. While waiting,
 * three handlers share locals: one refuses an announced length over the limit, one collects the
 * body up to one byte past the limit, and a timer polls the abort flag every 100 ms.
 */
#include "services/update/update_checker.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace ovix {

UpdateCheckOutcome checkForUpdate(const QString &manifestUrl, const QString &ownVersion, const QStringList &platformKeys,
                                  std::chrono::milliseconds timeout, const std::atomic<bool> *abort)
{
    if (manifestUrl.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("尚未配置更新地址")};
    const QUrl url(manifestUrl.trimmed(), QUrl::StrictMode);
    // Only http and https addresses pass; anything else fails before a request is made.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {std::nullopt, QStringLiteral("无法连接更新服务器：无效的地址 %1").arg(manifestUrl)};

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(int(timeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // A manifest is a few hundred bytes; anything near the limit is not one, and reading it whole would hold
    // whatever the server sends in memory. Stop as soon as the announced or received size passes the limit.
    QByteArray body;
    bool tooLarge = false;
    const auto refuse = [&] {
        tooLarge = true;
        reply->abort();
    };
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kManifestSizeLimit)
            refuse();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (tooLarge)
            return;
        // Never holds more than one byte past the limit, which is enough to notice the overflow.
        body += reply->read(kManifestSizeLimit + 1 - body.size());
        if (body.size() > kManifestSizeLimit)
            refuse();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer abortWatch;
    QObject::connect(&abortWatch, &QTimer::timeout, &loop, [&] {
        if (abort && abort->load())
            reply->abort();
    });
    abortWatch.start(100);
    // Entering the loop only while unfinished keeps exec from waiting for a finished signal
    // already sent.
    if (!reply->isFinished())
        loop.exec();
    // Checked before status and error, since the abort itself leaves an error on the reply.
    if (tooLarge)
        return {std::nullopt, QStringLiteral("更新清单过大（超过 %1 KB），已拒绝").arg(kManifestSizeLimit / 1024)};

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return {std::nullopt, QStringLiteral("更新服务器返回错误：HTTP %1 %2")
                                  .arg(status)
                                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())};
    if (reply->error() != QNetworkReply::NoError)
        return {std::nullopt, QStringLiteral("无法连接更新服务器：") + reply->errorString()};

    // Data still buffered after the loop is appended to what the handlers collected.
    const ManifestOutcome parsed = parseUpdateManifest(body + reply->readAll(), ownVersion, platformKeys);
    return {parsed.result, parsed.error};
}

} // namespace ovix
