#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ovix {

// A Semantic Versioning 2.0.0 version: three numeric parts, optional pre-release and build metadata.
struct SemVer {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease;
    QStringList build;

    // The version, or nullopt with `error` describing what is wrong.
    static std::optional<SemVer> parse(const QString &text, QString *error = nullptr);
};

// Precedence: numeric parts, then pre-release (none ranks above any), then build metadata as a final tie-break
// so that two different versions never compare equal. Negative, zero or positive like strcmp.
int compare(const SemVer &a, const SemVer &b);

} // namespace ovix
