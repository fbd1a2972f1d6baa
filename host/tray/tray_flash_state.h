#pragma once

#include <atomic>

namespace ovix {

// Whether the tray icon should flash for unread messages. Written by `set_tray_flash`, the focus
// rule and `reveal_main_window`; read by the flash loop.
struct TrayFlashState {
    std::atomic<bool> flashing{false};
};

} // namespace ovix
