#pragma once

#include "services/update/update_downloader.h"

namespace ovix {

class CommandTable;
class StateRegistry;

// `check_for_update` and `download_update` on the task pool, `cancel_update_download` on the main thread.
void addUpdateCommands(CommandTable &table, StateRegistry &states, UpdateDownloadEnv env);

// At quit: stops running checks and downloads and waits (serving events) until they have ended, at most `limit`.
void stopUpdateTasks(UpdateDownloadState &state, std::chrono::milliseconds limit = std::chrono::seconds(3));

} // namespace ovix
