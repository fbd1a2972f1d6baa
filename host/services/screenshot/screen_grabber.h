#pragma once

#include <QImage>
#include <QString>

namespace ovix {

struct ScreenGrab {
    QImage image; // at the display's physical pixel size
    QString error; // the whole error text, when there is no image
};

// Reads the main display's pixels.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    virtual ScreenGrab grabMainScreen() = 0;
};

} // namespace ovix
