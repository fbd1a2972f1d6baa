#pragma once

#include <QString>
#include <QStringList>

namespace ovix {

// The manifest's platform keys, most specific first: "<os>-<cpu>", then the alias the system is also known
// by ("darwin-<cpu>" for macos, "windows-<cpu>" for windows).
QStringList platformKeys(const QString &os, const QString &cpu);

// The keys of this build ("linux-x86_64" on our x86-64 Linux builds).
QStringList buildPlatformKeys();

} // namespace ovix
