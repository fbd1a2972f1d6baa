#include "shell/page_permissions.h"

#include "shell/app_origin.h"

namespace ovix {

// Grants notifications and capture only to the app origin, nothing otherwise.
bool grantsFeature(const QUrl &securityOrigin, PageFeature feature, bool notificationsAvailable)
{
    // The origin is checked first, so no feature ever reaches another origin.
    if (!isAppOrigin(securityOrigin))
        return false;
    switch (feature) {
    case PageFeature::Notifications: return notificationsAvailable;
    case PageFeature::MediaCapture: return true;
    case PageFeature::Other: return false;
    }
    // Reached only for a value outside the enum's three cases.
    return false;
}

} // namespace ovix
