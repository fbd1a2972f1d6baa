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
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {std::nullopt, QStringLiteral("无法连接更新服务器：无效的地址 %1").arg(manifestUrl)};

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(int(timeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer abortWatch;
    QObject::connect(&abortWatch, &QTimer::timeout, &loop, [&] {
        if (abort && abort->load())
            reply->abort();
    });
    abortWatch.start(100);
    if (!reply->isFinished())
        loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return {std::nullopt, QStringLiteral("更新服务器返回错误：HTTP %1 %2")
                                  .arg(status)
                                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())};
    if (reply->error() != QNetworkReply::NoError)
        return {std::nullopt, QStringLiteral("无法连接更新服务器：") + reply->errorString()};

    const ManifestOutcome parsed = parseUpdateManifest(reply->readAll(), ownVersion, platformKeys);
    return {parsed.result, parsed.error};
}

} // namespace ovix
