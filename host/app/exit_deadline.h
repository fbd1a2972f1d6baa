#pragma once

#include <chrono>

namespace ovix {

// Once the host has decided to end (tray "退出", SIGTERM), it ends within `limit` whatever is still running:
// a task that blocks without events (a recognition tool still working, a library call that never returns)
// would otherwise keep the process alive while the task pool is waited for. Called once, when the event loop is
// being left; ends the process with `code` if it is still there after `limit`.
void armExitDeadline(std::chrono::milliseconds limit, int code = 0);

} // namespace ovix
