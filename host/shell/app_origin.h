#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace ovix {

inline constexpr char kAppScheme[] = "ovix";
inline constexpr char kAppHost[] = "app";
inline constexpr char kAppOrigin[] = "ovix://app";

// True for pages of the private origin, the only ones allowed to use the bridge.
bool isAppOrigin(const QUrl &pageUrl);

// An app path such as "/login" or "/?user=1" as a URL of the private origin; nullopt for anything
// that is not a plain absolute path (other schemes, "//host/...", relative paths).
std::optional<QUrl> appUrlFromPath(const QString &path);

// URLs the system's default handler may be asked to open: mailto, tel, http and https only.
bool isAllowedExternalUrl(const QUrl &url);

// What a child web view may show: web pages (http, https) and app paths.
std::optional<QUrl> childWebViewUrl(const QString &url);

} // namespace ovix
