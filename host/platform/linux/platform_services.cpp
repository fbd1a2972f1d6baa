/*
 * Builds the Linux platform services: desktop services holding the restart hook, a keychain store
 * for the one credential entry with its default time-out, and the Linux defaults. Termination
 * requests are watched by a TerminationSignals object.
 */
#include "platform/platform_services.h"

#include "platform/linux/desktop_services.h"
#include "platform/linux/keychain_credential_store.h"
#include "platform/linux/termination_signals.h"

namespace ovix {

PlatformServices makePlatformServices(std::function<void()> beforeRestart, const QString &credentialService,
                                      const QString &credentialKey)
{
    return {std::make_unique<LinuxDesktopServices>(std::move(beforeRestart)),
            std::make_shared<KeychainCredentialStore>(credentialService, credentialKey), platformDefaults()};
}

std::unique_ptr<QObject> watchTerminationRequests(std::function<void(int signal)> onSignal)
{
    return std::make_unique<TerminationSignals>(std::move(onSignal));
}

} // namespace ovix
