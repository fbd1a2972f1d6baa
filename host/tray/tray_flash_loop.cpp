/*
 * Flips the tray image on each tick while flashing and restores the normal image once after
 * flashing stops. It sleeps the flashing or idle interval between ticks until sleepFor returns
 * false.
 */
#include "tray/tray_flash_loop.h"

namespace ovix {

void runTrayFlashLoop(const TrayFlashState &state, TrayImageSink &sink, const StopSignal &stop,
                      FlashTimings timings)
{
    bool alternateShown = false; // the flash phase
    for (;;) {
        std::chrono::milliseconds wait = timings.idle;
        if (state.flashing.load()) {
            wait = timings.flashing;
            if (sink.iconExists()) {
                alternateShown = !alternateShown;
                sink.setImage(alternateShown ? TrayImage::Alternate : TrayImage::Normal);
            }
        } else {
            // Resetting the phase makes the next flash start with the alternate image.
            if (alternateShown && sink.iconExists())
                sink.setImage(TrayImage::Normal);
            alternateShown = false;
        }
        if (!stop.sleepFor(wait))
            return;
    }
}

} // namespace ovix
