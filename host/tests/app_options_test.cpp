/*
 * Tests command-line parsing. Flags become the site configuration and profile directory, bad
 * addresses are rejected, and the single-instance name varies by user and profile. --version and
 * -h are answered at once.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

using namespace ovix;

TEST(AppOptions, FlagsBecomeTheSiteConfiguration)
{
    // Both the separate-value form and the --flag=value form are used. The debugging port is
    // accepted but does not appear in the site configuration.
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
    // An empty profile directory is an error; it is not treated as "use the default".
    EXPECT_FALSE(parseAppOptions({"ovix-im", "--profile-dir="}).error.isEmpty());
}

TEST(AppOptions, SingleInstanceNamePerUserAndProfile)
{
    EXPECT_EQ(singleInstanceName("1000", ""), "com.harlume.ovix-1000");
    EXPECT_NE(singleInstanceName("1000", "/a"), singleInstanceName("1000", "/b"));
    EXPECT_NE(singleInstanceName("1000", "/a"), singleInstanceName("0", "/a"));
}

TEST(AppOptions, HelpAndVersionAreAnsweredAtOnce)
{
    EXPECT_EQ(immediateAnswer({"ovix-im", "--version"}), QString("ovix-im 3.2.0\n"));
    const auto help = immediateAnswer({"ovix-im", "-h"});
    ASSERT_TRUE(help.has_value());
    EXPECT_TRUE(help->contains("--api-base URL")) << help->toStdString();
    EXPECT_TRUE(help->contains("ovix-im.conf")) << help->toStdString();
    // Ordinary flags produce no immediate answer, so start-up goes on.
    EXPECT_FALSE(immediateAnswer({"ovix-im", "--api-base", "http://127.0.0.1:1", "--remote-debugging-port=9222"}));
}
