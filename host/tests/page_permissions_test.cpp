/*
 * The app's own origin gets media capture, and gets notifications only when the third argument is
 * true. Other features, and every other origin here, including another ovix host, get nothing.
 */
#include "shell/page_permissions.h"

#include <gtest/gtest.h>

using namespace ovix;

TEST(PagePermissions, OnlyTheClientsOwnPagesGetFeatures)
{
    const QUrl app("ovix://app/");
    EXPECT_TRUE(grantsFeature(app, PageFeature::MediaCapture, false));
    EXPECT_TRUE(grantsFeature(app, PageFeature::Notifications, true));
    EXPECT_FALSE(grantsFeature(app, PageFeature::Notifications, false)) << "no desktop notifications to show them";
    EXPECT_FALSE(grantsFeature(app, PageFeature::Other, true));
    for (const char *origin : {"https://example.com/", "http://127.0.0.1:8080/", "ovix://evil/"}) {
        EXPECT_FALSE(grantsFeature(QUrl(origin), PageFeature::MediaCapture, true)) << origin;
        EXPECT_FALSE(grantsFeature(QUrl(origin), PageFeature::Notifications, true)) << origin;
    }
}
