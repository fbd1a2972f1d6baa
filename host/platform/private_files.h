#pragma once
// Files the host hands to other programs (tones to the sound player, the recognition tool and its picture),
// kept where only this user can reach them. Each platform implements these in its own folder.
#include <QByteArray>
#include <QString>

namespace ovix {

// A directory only this user can reach (on Linux $XDG_RUNTIME_DIR/ovix, else <temp>/ovix-<uid>), created
// when missing; an existing one that is a link, belongs to someone else or is open to others is refused.
// Answers the path, or an empty path and the reason in `error`.
QString privateTempDir(QString *error);

// The same rule for a given directory (for tests).
QString ensurePrivateDir(const QString &path, QString *error);

// Makes sure `path` exists: an existing file is used as it is; otherwise `bytes` are written to a new
// file created exclusively next to it and moved into place. Answers an error text, empty on success.
QString ensureFileWithContent(const QString &path, const QByteArray &bytes);

enum class NewFileUse { Data, Program };

// Creates `path` exclusively (never following or reusing what is there), readable only by this user (and
// runnable by it for a program), writes `bytes` and closes it. Answers the system's reason on failure, empty
// on success; a failed write leaves no file.
QString writeNewFile(const QString &path, const QByteArray &bytes, NewFileUse use);

// Lets a program written by writeNewFile be run, whatever the process's file-creation mask took away.
// Answers the system's reason on failure, empty on success.
QString makeRunnable(const QString &path);

} // namespace ovix
