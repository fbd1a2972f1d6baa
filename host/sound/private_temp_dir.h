#pragma once

#include <QByteArray>
#include <QString>

namespace ovix {

// A directory only this user can reach, for files the host hands to other programs:
// $XDG_RUNTIME_DIR/ovix, else <temp>/ovix-<uid>. Created with mode 0700; an existing one that is a
// link, belongs to someone else or is open to others is refused. Answers the path, or an empty path
// and the reason in `error`.
QString privateTempDir(QString *error);

// The same rule for a given directory (for tests).
QString ensurePrivateDir(const QString &path, QString *error);

// Makes sure `path` exists: an existing file is used as it is; otherwise `bytes` are written to a new
// file created exclusively next to it and moved into place. Answers an error text, empty on success.
QString ensureFileWithContent(const QString &path, const QByteArray &bytes);

} // namespace ovix
