#pragma once

#include <QByteArray>
#include <QString>

namespace ovix {

// Creates `path` exclusively (never following or reusing what is there) with `mode`, writes `bytes`
// and closes it. Answers the system's reason on failure, empty on success; a failed write leaves no file.
QString writeNewFile(const QString &path, const QByteArray &bytes, unsigned mode);

} // namespace ovix
