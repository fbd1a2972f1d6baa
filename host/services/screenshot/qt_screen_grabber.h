#pragma once

#include "services/screenshot/screen_grabber.h"

namespace ovix {

// The primary screen through QScreen::grabWindow(0) (the whole display, not a window).
class QtScreenGrabber : public ScreenGrabber {
public:
    ScreenGrab grabMainScreen() override;
};

} // namespace ovix
