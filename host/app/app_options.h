#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ovix {

struct AppOptions {
    QString apiBase;    // --api-base URL (http/https)
    QString pushUrl;    // --push-url URL (ws/wss)
    QString profileDir; // --profile-dir DIR; empty = the default under the user's data directory
    QString error;      // set when the command line cannot be used

    // What the pages get as window.__OVIX_CONFIG__; only the keys that were given.
    QJsonObject siteConfig() const;
    // The profile directory in use: the flag's, else "profile" under the application's data directory.
    QString resolvedProfileDir() const;
};

// Reads the host's flags. Options it does not know are left alone (the web engine reads its own).
AppOptions parseAppOptions(const QStringList &arguments);

// What --help or --version print, or nothing when neither is asked. Answered before any window system is
// touched, so both work without a display.
std::optional<QString> immediateAnswer(const QStringList &arguments);

// The local-socket name that makes the host a single instance per user (and per profile, so two
// profiles can run side by side).
QString singleInstanceName(const QString &userName, const QString &profileDir);

} // namespace ovix
