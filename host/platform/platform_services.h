#pragma once
// Where the host gets what differs per operating system. Each platform's folder (platform/linux/) implements
// these functions, so a second platform is a second folder.
#include "platform/credential_store.h"
#include "platform/desktop_services.h"
#include "platform/platform_defaults.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace ovix {

struct PlatformServices {
    std::unique_ptr<DesktopServices> desktop;
    // The one secret entry, `credentialKey` under `credentialService`.
    std::shared_ptr<CredentialStore> credentials;
    PlatformDefaults defaults;
};

// `beforeRestart` runs before a restarted host is started: it must release the single-instance name, or the
// new process would hand over to this one and exit.
PlatformServices makePlatformServices(std::function<void()> beforeRestart, const QString &credentialService,
                                      const QString &credentialKey);

// While the answer lives, the system's requests to end the process (logout, Ctrl+C, a closed terminal) call
// `onSignal` on the creating thread instead of ending it on the spot.
std::unique_ptr<QObject> watchTerminationRequests(std::function<void(int signal)> onSignal);

} // namespace ovix
