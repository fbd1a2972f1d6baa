/*
 * Checks decideNavigation and decideNewWindow against tables of view role, URL and how the load
 * began. Each row names one verdict: load in place, open with the desktop, or refuse. App windows
 * load only their own origin at top level and send clicked web, mailto and tel links outside. Web
 * views load web addresses by any means. Subframes are judged apart from top-level loads in both
 * roles.
 */
#include "shell/navigation_policy.h"

#include <gtest/gtest.h>

using namespace ovix;

namespace {

// Typed stands for any main-frame load that no click started, such as a form, a redirect or a
// typed address. Clicked is a user click, and Subframe is a load inside a frame.
enum How { Typed, Clicked, Subframe };

struct Case {
    ViewRole role;
    const char *url;
    How how;
    NavigationVerdict expected;
};

constexpr auto App = ViewRole::AppWindow;
constexpr auto Web = ViewRole::WebView;
constexpr auto Load = NavigationVerdict::Load;
constexpr auto Outside = NavigationVerdict::OpenExternally;
constexpr auto Refuse = NavigationVerdict::Refuse;

} // namespace

TEST(NavigationPolicy, AppWindowsStayInTheAppAndWebViewsBrowseTheWeb)
{
    const Case cases[] = {
        // an app window: its own origin loads; allowed links go outside; everything else stays put
        {App, "ovix://app/?user=%7B%7D&isLogin=true&token=abc", Typed, Load},
        {App, "ovix://app/login#top", Clicked, Load},
        {App, "https://example.com/page", Clicked, Outside},
        {App, "http://127.0.0.1:8080/file.mp4", Clicked, Outside},
        {App, "mailto:someone@example.com", Clicked, Outside},
        {App, "tel:+8613800000000", Clicked, Outside},
        {App, "https://example.com/", Typed, Refuse}, // a form or redirect may not leave the app
        {App, "sftp://files.example.com/", Clicked, Refuse},
        {App, "smb://server/share", Clicked, Refuse},
        {App, "file:///etc/passwd", Clicked, Refuse},
        {App, "data:text/html,<p>x</p>", Clicked, Refuse},
        {App, "about:blank", Typed, Refuse},
        {App, "ovix://evil/", Clicked, Refuse},
        {App, "ovix://app:81/", Typed, Refuse},
        {App, "https://maps.example.com/embed", Subframe, Load}, // frames are the engine's business
        // a child web view: the web loads in place, by any means; the rest as in an app window
        {Web, "https://example.com/", Typed, Load},
        {Web, "http://127.0.0.1:8080/next", Clicked, Load},
        {Web, "ovix://app/", Typed, Load},
        {Web, "mailto:someone@example.com", Clicked, Outside},
        {Web, "mailto:someone@example.com", Typed, Refuse},
        {Web, "sftp://files.example.com/", Clicked, Refuse},
        {Web, "file:///etc/passwd", Clicked, Refuse},
        {Web, "https:///no-host", Typed, Refuse},
        {Web, "sftp://files.example.com/", Subframe, Refuse}, // a frame launches nothing on the desktop
        {App, "smb://server/share", Subframe, Refuse},
        {Web, "data:text/html,<p>x</p>", Subframe, Load},
    };
    for (const Case &c : cases) {
        // The request's second field is true unless the load is in a subframe, and the third is
        // true only for Clicked. So Typed gives main frame without a click, and Subframe gives
        // false for both.
        const NavigationRequest request{QUrl(QString::fromUtf8(c.url)), c.how != Subframe, c.how == Clicked};
        EXPECT_EQ(decideNavigation(c.role, request), c.expected)
            << (c.role == App ? "app window " : "web view ") << c.url << " how=" << c.how;
    }
}

// A new window from a web view loads (as a tab) for http and https, goes outside for mailto and
// tel, and is refused for javascript, file and the app's own scheme. In these rows an app window's
// requests are all refused.
TEST(NavigationPolicy, NewWindowsOfWebViewsBecomeTabsOrGoOutside)
{
    const struct {
        ViewRole role;
        const char *url;
        NavigationVerdict expected;
    } cases[] = {
        {Web, "https://example.com/next", Load},
        {Web, "http://127.0.0.1:8080/popup", Load},
        {Web, "mailto:someone@example.com", Outside},
        {Web, "tel:+8613800000000", Outside},
        {Web, "javascript:alert(1)", Refuse},
        {Web, "file:///etc/passwd", Refuse},
        {Web, "ovix://app/", Refuse},
        {App, "https://example.com/next", Refuse},
        {App, "mailto:someone@example.com", Refuse},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decideNewWindow(c.role, QUrl(c.url)), c.expected) << c.url;
}
