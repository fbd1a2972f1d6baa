/*
 * Reads the numeric uid, and ends the process with a raw write and _exit, which skip stdio buffers
 * and exit handlers.
 */
#include "platform/process.h"

#include <cstring>
#include <unistd.h>

namespace ovix {

QString currentUserId()
{
    return QString::number(::getuid());
}

void endProcessNow(int code, const char *message)
{
    (void)!::write(STDERR_FILENO, message, std::strlen(message));
    ::_exit(code);
}

} // namespace ovix
