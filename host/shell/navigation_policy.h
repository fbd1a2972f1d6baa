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
// mailto/tel link opens outside. Subframes load what the engine loads itself (web, app, about, data, blob);
// a scheme the engine would launch on the desktop is decided as for a main frame.
NavigationVerdict decideNavigation(ViewRole role, const NavigationRequest &request);

// A page asking for a new window (a target=_blank link, window.open). A child web view's web page becomes a new
// tab of the in-app browser (Load: the owning window is told), mailto/tel go to the system's handler; an app
// window opens nothing (the client opens its links itself), and nothing else opens anywhere.
NavigationVerdict decideNewWindow(ViewRole role, const QUrl &url);

} // namespace ovix
