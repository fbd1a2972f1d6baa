/*
 * Implements the private-file helpers with POSIX calls, turning errno into the returned text
 * through strerror. Directories are created with mode 0700 and then checked without following
 * links. Files are created with O_EXCL and O_NOFOLLOW so nothing already at the path is opened,
 * and a failed write removes what was created.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovix {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString ensurePrivateDir(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted because an existing directory is checked below just like a new one.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("无法创建目录 %1：%2").arg(path, systemError());
        return {};
    }
    // lstat reports a symbolic link as a link, so a link at the path fails the directory check
    // instead of being followed.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        *error = QStringLiteral("无法读取目录 %1：%2").arg(path, systemError());
        return {};
    }
    // Any group or other bit refuses the directory: mode 0750 gives 0750 & 077 = 050, which is
    // non-zero.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        *error = QStringLiteral("目录 %1 不是当前用户的私有目录").arg(path);
        return {};
    }
    return path;
}

QString privateTempDir(QString *error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return ensurePrivateDir(runtime + QStringLiteral("/ovix"), error);
    // The uid in the name keeps users apart in the shared temp directory, e.g. uid 1000 gives
    // <temp>/ovix-1000.
    return ensurePrivateDir(QDir::tempPath() + QStringLiteral("/ovix-%1").arg(::getuid()), error);
}

QString ensureFileWithContent(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0)
        return {}; // used unchanged, whatever it holds

    // The pid suffix keeps two processes from writing one partial file, and the rename puts only a
    // complete file in place.
    const QByteArray partial = native + ".part-" + QByteArray::number(::getpid());
    const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = systemError();
            ::close(fd);
            ::unlink(partial.constData());
            return reason;
        }
        written += n;
    }
    if (::close(fd) != 0 || ::rename(partial.constData(), native.constData()) != 0) {
        const QString reason = systemError();
        ::unlink(partial.constData());
        return reason;
    }
    return {};
}

QString writeNewFile(const QString &path, const QByteArray &bytes, NewFileUse use)
{
    const QByteArray native = QFile::encodeName(path);
    const mode_t mode = use == NewFileUse::Program ? 0700 : 0600;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return systemError();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // A short write with errno at 0 is reported as EIO, so it never comes back as the empty
    // success text.
    const int writeErrno = written < bytes.size() ? (errno ? errno : EIO) : 0;
    if (::close(fd) != 0 || writeErrno != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(writeErrno ? writeErrno : errno));
        ::unlink(native.constData());
        return reason;
    }
    return {};
}

QString makeRunnable(const QString &path)
{
    // Sets 0755 outright, letting the owner, group and others read and run the file.
    if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
        return systemError();
    return {};
}

} // namespace ovix
