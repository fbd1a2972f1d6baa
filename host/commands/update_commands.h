#pragma once

#include "services/update/update_downloader.h"

namespace ovix {

class CommandTable;
class StateRegistry;

// `check_for_update` and `download_update` on the task pool, `cancel_update_download` on the main thread.
void addUpdateCommands(CommandTable &table, StateRegistry &states, UpdateDownloadEnv env);

} // namespace ovix
