#include "platform/platform_defaults.h"

#include <QStandardPaths>

namespace ovix {

// $XDG_CONFIG_HOME/ovix-im/ovix-im.conf (~/.config/… by default) and the packaged /etc/ovix-im/ovix-im.conf;
// mpg123, which the package depends on.
PlatformDefaults platformDefaults()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/ovix-im/ovix-im.conf"),
            QStringLiteral("/etc/ovix-im/ovix-im.conf"),
            {QStringLiteral("mpg123"), QStringLiteral("-q")}};
}

} // namespace ovix
