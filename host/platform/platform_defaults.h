#pragma once
// The defaults that differ per operating system: where the configuration files are and which program plays a
// sound. Each platform's folder implements `platformDefaults()`; the app reads them through the platform factory
// (`PlatformServices::defaults`), start-up before the factory runs reads them here.
#include <QString>
#include <QStringList>

namespace ovix {

struct PlatformDefaults {
    // The files that give the server addresses, the user's first, then the system's.
    QString userConfigFile;
    QString systemConfigFile;
    // The command line that plays a tone file; the file's path is added as the last argument.
    QStringList soundPlayer;
};

PlatformDefaults platformDefaults();

} // namespace ovix
