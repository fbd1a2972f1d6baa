/*
 * Creates a file that must not already exist, writes all of the buffer with retried writes and
 * closes it; on a failure after creation it unlinks the file and answers the system's error text.
 */
#include "services/ocr/new_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ovix {

QString writeNewFile(const QString &path, const QByteArray &bytes, unsigned mode)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // A shortfall with errno still zero, as after a write that returned 0, is reported as EIO.
    const int writeErrno = written < bytes.size() ? (errno ? errno : EIO) : 0;
    if (::close(fd) != 0 || writeErrno != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(writeErrno ? writeErrno : errno));
        ::unlink(native.constData());
        return reason;
    }
    return {};
}

} // namespace ovix
