#pragma once

#include "services/update/update_manifest.h"

#include <QStringList>

#include <atomic>
#include <chrono>

namespace ovix {

struct UpdateCheckOutcome {
    std::optional<UpdateCheckResult> result;
    QString error;
};

// Larger manifest bodies are refused without being read whole.
inline constexpr qint64 kManifestSizeLimit = 1024 * 1024;

// Fetches the manifest (GET, Accept: application/json) and reads it against the own version. Blocks the
// calling (pool) thread; runs its own event loop.
// `abort`, when given, is watched while waiting: once raised the check fails at once.
UpdateCheckOutcome checkForUpdate(const QString &manifestUrl, const QString &ownVersion, const QStringList &platformKeys,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(12),
                                  const std::atomic<bool> *abort = nullptr);

} // namespace ovix
