#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ovix {

// What the manifest announces for the installer it points to. The host opens a downloaded installer only when
// its SHA-256 matches the one announced with its URL (and its size, when announced).
struct AnnouncedInstaller {
    QString url;
    QByteArray sha256; // lower-case hex; empty when the manifest gives none
    std::optional<quint64> size;
};

struct UpdateCheckResult {
    QString currentVersion;
    QString latestVersion;
    bool available = false;
    QString notes;
    std::optional<AnnouncedInstaller> installer;
    std::optional<QString> publishedAt;

    // {current_version, latest_version, available, notes, url, sha256, published_at}
    QJsonObject toJsonObject() const;
};

struct ManifestOutcome {
    std::optional<UpdateCheckResult> result;
    QString error;
};

// Release notes longer than this are cut (and end in "…") before they reach a page.
inline constexpr qsizetype kNotesLengthLimit = 8000;

// Reads a manifest body against the own version and the platform keys (most specific first).
ManifestOutcome parseUpdateManifest(const QByteArray &body, const QString &ownVersion, const QStringList &platformKeys);

} // namespace ovix
