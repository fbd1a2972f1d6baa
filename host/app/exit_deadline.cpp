#include "app/exit_deadline.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace ovix {

void armExitDeadline(std::chrono::milliseconds limit, int code)
{
    std::thread([limit, code] {
        std::this_thread::sleep_for(limit);
        static const char message[] = "ovix-im: still ending after the time allowed; ending now\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        _exit(code);
    }).detach();
}

} // namespace ovix
