#include "app/app_options.h"

#include <gtest/gtest.h>

using namespace ovix;

TEST(AppOptions, FlagsBecomeTheSiteConfiguration)
{
    const AppOptions options = parseAppOptions({"ovix-im", "--api-base", "http://127.0.0.1:8080", "--push-url=ws://127.0.0.1:9000",
                                                "--profile-dir", "/tmp/p", "--remote-debugging-port=9222"});
    EXPECT_TRUE(options.error.isEmpty()) << options.error.toStdString();
    EXPECT_EQ(options.siteConfig(), (QJsonObject{{"apiBase", "http://127.0.0.1:8080"}, {"pushUrl", "ws://127.0.0.1:9000"}}));
    EXPECT_EQ(options.profileDir, "/tmp/p");
    EXPECT_TRUE(parseAppOptions({"ovix-im"}).siteConfig().isEmpty());
}

TEST(AppOptions, BadAddressesAreRejected)
{
    EXPECT_FALSE(parseAppOptions({"ovix-im", "--api-base", "javascript:alert(1)"}).error.isEmpty());
    EXPECT_FALSE(parseAppOptions({"ovix-im", "--push-url", "http://127.0.0.1:1"}).error.isEmpty());
    EXPECT_FALSE(parseAppOptions({"ovix-im", "--profile-dir="}).error.isEmpty());
}

TEST(AppOptions, SingleInstanceNamePerUserAndProfile)
{
    EXPECT_EQ(singleInstanceName("1000", ""), "com.harlume.ovix-1000");
    EXPECT_NE(singleInstanceName("1000", "/a"), singleInstanceName("1000", "/b"));
    EXPECT_NE(singleInstanceName("1000", "/a"), singleInstanceName("0", "/a"));
}
