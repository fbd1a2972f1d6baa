/*
 * Starts a detached thread that sleeps for the limit, then ends the process with the given code.
 */
#include "app/exit_deadline.h"

#include "platform/process.h"

#include <thread>

namespace ovix {

void armExitDeadline(std::chrono::milliseconds limit, int code)
{
    std::thread([limit, code] {
        std::this_thread::sleep_for(limit);
        endProcessNow(code, "ovix-im: still ending after the time allowed; ending now\n");
    }).detach();
}

} // namespace ovix
