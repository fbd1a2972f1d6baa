#pragma once

#include "services/update/update_manifest.h"

#include <QHash>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <optional>

namespace ovix {

// Shared by the update download and its cancellation: `downloading` is claimed with one exchange so that two
// downloads cannot run at once; `cancel` is raised from another task and read between chunks.
//
// The checks also leave here what each manifest announced, so that a download is accepted only for an
// installer a manifest named, and opened only when it matches the checksum announced with it.
struct UpdateDownloadState {
    struct Announcement {
        AnnouncedInstaller installer;
        QUrl manifestUrl;
    };

    std::atomic<bool> downloading{false};
    std::atomic<bool> cancel{false};
    // Raised when the application quits: checks and downloads stop at once. `running` counts them, so that the
    // quit can wait for them while events are still delivered (none reach the pool once the application object
    // is being destroyed, and the pool is waited for then).
    std::atomic<bool> quitting{false};
    std::atomic<int> running{0};

    void announce(const AnnouncedInstaller &installer, const QUrl &manifestUrl)
    {
        std::lock_guard lock(m_mutex);
        m_announced.insert(installer.url, {installer, manifestUrl});
    }

    std::optional<Announcement> announced(const QString &url) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_announced.constFind(url);
        return found == m_announced.cend() ? std::nullopt : std::optional<Announcement>(*found);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, Announcement> m_announced;
};

} // namespace ovix
