/*
 * Decides from a view's role and a request whether to load a URL, hand it to the desktop, or
 * refuse it.
 */
#include "shell/navigation_policy.h"

#include "shell/app_origin.h"

namespace ovix {

namespace {

bool isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// What a frame loads by itself; any other scheme would be launched on the desktop.
bool engineLoads(const QUrl &url)
{
    static const QStringList schemes{"http", "https", "about", "data", "blob", kAppScheme};
    // The scheme is lower-cased first, so "HTTPS" and "Blob" count too.
    return schemes.contains(url.scheme().toLower());
}

} // namespace

NavigationVerdict decideNavigation(ViewRole role, const NavigationRequest &request)
{
    // App-origin URLs load in any frame and role. A subframe also loads any scheme the engine
    // handles, so an iframe's data: URL loads even in an app window.
    if ((!request.mainFrame && engineLoads(request.url)) || isAppOrigin(request.url))
        return NavigationVerdict::Load;
    if (role == ViewRole::WebView && isWebPage(request.url))
        return NavigationVerdict::Load;
    // Opening outside needs a link navigation: a form or redirect to mailto: is refused.
    if (request.linkClicked && isAllowedExternalUrl(request.url))
        return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

NavigationVerdict decideNewWindow(ViewRole role, const QUrl &url)
{
    // An app window gets no new window at all, not even for mailto:.
    if (role != ViewRole::WebView)
        return NavigationVerdict::Refuse;
    if (isWebPage(url))
        return NavigationVerdict::Load;
    if (isAllowedExternalUrl(url))
        return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

} // namespace ovix
