#pragma once

namespace ovix {

class CommandTable;
class ScreenGrabber;
class StateRegistry;

// `capture_screen` keeps a PNG of the main display in the registered ScreenshotState; `take_screenshot`
// reads it back as a data URL, as often as asked, until the next capture replaces it.
void addScreenshotCommands(CommandTable &table, StateRegistry &states, ScreenGrabber &grabber);

} // namespace ovix
