#pragma once

#include "app/server_config.h"

#include <functional>

namespace ovix {

class CommandTable;

// `set_server_address` (apiBase, pushUrl): the server the user chose on the login page. `apply` keeps it
// and answers an error text, or "" when every window opened from now on uses it.
void addServerCommands(CommandTable &table, std::function<QString(const ServerAddresses &)> apply);

} // namespace ovix
