#include "shell/navigation_policy.h"

#include "shell/app_origin.h"

namespace ovix {

namespace {

bool isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

} // namespace

NavigationVerdict decideNavigation(ViewRole role, const NavigationRequest &request)
{
    if (!request.mainFrame || isAppOrigin(request.url))
        return NavigationVerdict::Load;
    if (role == ViewRole::WebView && isWebPage(request.url))
        return NavigationVerdict::Load;
    if (request.linkClicked && isAllowedExternalUrl(request.url))
        return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

} // namespace ovix
