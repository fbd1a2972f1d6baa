#pragma once

#include <QString>
#include <QUrl>

namespace ovix {

// Logs are read by people and pasted into bug reports, while page URLs carry secrets: the main
// window's URL holds the session token in its query, and so does the push socket's.

// A URL as it may appear in a log: scheme, host and path only (no user info, query or fragment).
QString loggableUrl(const QUrl &url);

// Free text (a page's console message) with the value of every `token=` query item masked.
QString withoutTokens(const QString &text);

} // namespace ovix
