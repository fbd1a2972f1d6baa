// Command-line settings and their errors.
#include "app/ServerConfig.h"

#include <gtest/gtest.h>

using namespace ovix;

TEST(Config, ReadsTheRunScriptsArguments)
{
    QString error;
    const auto config = parseServerConfig({"devserver", "--http-port", "8080", "--push-port", "8081", "--data-dir",
                                           "/tmp/d", "--client-dir", "/tmp/c", "--demo", "--demo-chats", "--ping-interval", "5"},
                                          &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->httpPort, 8080);
    EXPECT_EQ(config->pushPort, 8081);
    EXPECT_EQ(config->databasePath(), "/tmp/d/devserver.sqlite");
    EXPECT_EQ(config->updateDir, "/tmp/d/update");
    EXPECT_TRUE(config->demo);
    EXPECT_TRUE(config->demoChats);
    EXPECT_EQ(config->pingIntervalSeconds, 5);
    EXPECT_EQ(config->bindAddress.toString(), "127.0.0.1");
}

TEST(Config, RefusesBadArguments)
{
    const QStringList cases[] = {
        {"devserver", "--http-port", "1"},                                        // no data dir
        {"devserver", "--data-dir", "/tmp/d", "--http-port", "70000"},
        {"devserver", "--data-dir", "/tmp/d", "--push-port", "x"},
        {"devserver", "--data-dir", "/tmp/d", "--ping-interval", "0"},
        {"devserver", "--data-dir", "/tmp/d", "--host", "not-an-address"},
        {"devserver", "--data-dir", "/tmp/d", "--no-such-flag"},
    };
    for (const QStringList &arguments : cases) {
        QString error;
        EXPECT_FALSE(parseServerConfig(arguments, &error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}
