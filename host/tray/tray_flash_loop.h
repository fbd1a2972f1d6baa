#pragma once

#include "shell/background_workers.h"
#include "tray/tray_flash_state.h"

#include <chrono>

namespace ovix {

enum class TrayImage { Normal, Alternate };

// The tray icon as the flash loop sees it. Called from the loop's own thread; implementations
// forward image changes to the main thread.
class TrayImageSink {
public:
    virtual ~TrayImageSink() = default;
    virtual bool iconExists() = 0;
    // An image that is absent (failed to decode) is skipped; failures are ignored.
    virtual void setImage(TrayImage image) = 0;
};

struct FlashTimings {
    std::chrono::milliseconds flashing{450};
    std::chrono::milliseconds idle{300};
};

// Runs until `stop` is requested: while `state.flashing` is set the icon alternates between the
// normal and the alternate image; once cleared it returns to the normal image.
void runTrayFlashLoop(const TrayFlashState &state, TrayImageSink &sink, const StopSignal &stop,
                      FlashTimings timings = {});

} // namespace ovix
