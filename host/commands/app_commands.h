#pragma once

namespace ovix {

class CommandTable;
class StateRegistry;
class WindowRules;

// The product's own commands: `get_app_version`, `set_tray_flash`, `close_browser_webviews`.
void addAppCommands(CommandTable &table, StateRegistry &states, WindowRules &rules);

} // namespace ovix
