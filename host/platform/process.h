#pragma once
// What the host asks of the operating system about its own process and user.
#include <QString>

namespace ovix {

// The current user's id as the system names it (on Linux the numeric uid), to keep users apart in names
// shared on one machine.
QString currentUserId();

// Writes `message` to standard error and ends the process at once, with no clean-up; safe from any thread
// while others are stuck.
[[noreturn]] void endProcessNow(int code, const char *message);

} // namespace ovix
