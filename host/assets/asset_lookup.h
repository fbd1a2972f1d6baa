#pragma once

#include "assets/embedded_assets.h"

#include <QByteArray>
#include <QString>

namespace ovix {

// The file that answers a request path: the exact key, else the key + ".html", else "/index.html"
// (so history-style routes such as "/login" get the client's entry page). Null when the table has
// none of them.
const EmbeddedFile *findAsset(std::span<const EmbeddedFile> files, const QString &path);

// Content type from the file extension; unknown extensions are served as bytes.
QByteArray contentTypeFor(const QString &path);

} // namespace ovix
