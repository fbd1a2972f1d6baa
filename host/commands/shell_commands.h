#pragma once

namespace ovix {

class CommandTable;
class DesktopServices;
class WindowShell;

// The shell services as `shell:<name>` commands: windows, child web views, notifications, opener,
// process.
void addShellCommands(CommandTable &table, WindowShell &windows, DesktopServices &desktop);

} // namespace ovix
