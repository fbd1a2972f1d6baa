#pragma once

#include <atomic>

namespace ovix {

// Shared by the update download and its cancellation: `downloading` is claimed with one exchange so that two
// downloads cannot run at once; `cancel` is raised from another task and read between chunks.
struct UpdateDownloadState {
    std::atomic<bool> downloading{false};
    std::atomic<bool> cancel{false};
};

} // namespace ovix
