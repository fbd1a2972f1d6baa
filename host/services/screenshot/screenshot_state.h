#pragma once

#include <QByteArray>

#include <cstdint>
#include <mutex>
#include <optional>

namespace ovix {

// The last screen capture, kept until the next one replaces it; reading it does not clear it.
struct ScreenshotState {
    struct Capture {
        std::uint32_t width = 0;   // physical pixels
        std::uint32_t height = 0;
        QByteArray png;
    };

    std::mutex mutex;
    std::optional<Capture> capture;
};

} // namespace ovix
