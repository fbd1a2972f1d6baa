#pragma once

#include <QUrl>

namespace ovix {

// What a web view is for: a window of the app (its own view, always a page of the private origin) or a
// child web view showing outside pages (the in-app browser).
enum class ViewRole { AppWindow, WebView };

enum class NavigationVerdict {
    Load,           // let the view go there
    OpenExternally, // hand it to the system's default handler instead
    Refuse,
};

struct NavigationRequest {
    QUrl url;
    bool mainFrame = true;
    // A link navigation as the engine reports it: a clicked link, but also a script setting `location`
    // (the engine does not tell them apart). Forms, reloads, redirects and the host's own loads are not.
    bool linkClicked = false;
};

// Where a view may navigate. An app window has no address bar, so its main frame stays within the app
// origin: a clicked link to mailto, tel, http or https (the same allow-list as shell:open_url) opens
// outside, anything else is refused. A child web view browses http/https freely; there too a clicked
// mailto/tel link opens outside. Subframes are left to the engine, whose scheme policy refuses to launch
// unknown schemes from any frame.
NavigationVerdict decideNavigation(ViewRole role, const NavigationRequest &request);

} // namespace ovix
