#pragma once

#include "services/update/update_manifest.h"

#include <QStringList>

#include <chrono>

namespace ovix {

struct UpdateCheckOutcome {
    std::optional<UpdateCheckResult> result;
    QString error;
};

// Fetches the manifest (GET, Accept: application/json) and reads it against the own version. Blocks the
// calling (pool) thread; runs its own event loop.
UpdateCheckOutcome checkForUpdate(const QString &manifestUrl, const QString &ownVersion, const QStringList &platformKeys,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(12));

} // namespace ovix
