#include "shell/app_origin.h"

namespace ovix {

bool isAppOrigin(const QUrl &pageUrl)
{
    return pageUrl.isValid() && pageUrl.scheme() == QLatin1String(kAppScheme)
           && pageUrl.host() == QLatin1String(kAppHost) && pageUrl.port() == -1
           && pageUrl.userInfo().isEmpty();
}

std::optional<QUrl> appUrlFromPath(const QString &path)
{
    // Protocol-relative and backslash paths are refused before concatenation. The built URL is
    // then checked again in case the path changes how it parses.
    if (!path.startsWith('/') || path.startsWith(QLatin1String("//")) || path.contains('\\'))
        return std::nullopt;
    QUrl url(QLatin1String(kAppOrigin) + path, QUrl::StrictMode);
    if (!isAppOrigin(url))
        return std::nullopt;
    return url;
}

bool isAllowedExternalUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "mailto" || scheme == "tel" || scheme == "http" || scheme == "https";
}

std::optional<QUrl> childWebViewUrl(const QString &text)
{
    // Anything starting with '/' is treated as an app path, so "//host/x" gives nullopt here
    // rather than a web URL.
    if (text.startsWith('/'))
        return appUrlFromPath(text);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

} // namespace ovix
