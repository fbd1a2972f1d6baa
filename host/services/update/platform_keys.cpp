/*
 * Builds the manifest platform keys for an os and cpu pair; for this build it maps the
 * compile-time OS and Qt's build architecture onto the names installers use before forming the
 * keys.
 */
#include "services/update/platform_keys.h"

#include <QSysInfo>

namespace ovix {

QStringList platformKeys(const QString &os, const QString &cpu)
{
    QStringList keys{os + '-' + cpu};
    if (os == QLatin1String("macos"))
        keys << QStringLiteral("darwin-") + cpu;
    else if (os == QLatin1String("windows"))
        keys << QStringLiteral("windows-") + cpu;
    // For windows the alias equals the first key, so only one copy of it remains.
    keys.removeDuplicates();
    return keys;
}

namespace {

QString buildOs()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// The processor the host was built for, in the names installers are published under.
QString buildCpu()
{
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == QLatin1String("x86_64"))
        return arch;
    // Qt says arm64 where installers say aarch64.
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("aarch64");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("x86");
    return arch;
}

} // namespace

QStringList buildPlatformKeys()
{
    return platformKeys(buildOs(), buildCpu());
}

} // namespace ovix
