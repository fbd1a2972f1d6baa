// Command-line settings and their errors.
#include "app/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovix;

TEST(Config, ReadsTheRunScriptsArguments)
{
    QString error;
    // --data-dir alone fixes both databasePath, /tmp/d/devserver.sqlite, and updateDir,
    // /tmp/d/update.
    const auto config = parseServerConfig({"devserver", "--http-port", "8080", "--push-port", "8081", "--data-dir",
                                           "/tmp/d", "--client-dir", "/tmp/c", "--demo", "--demo-chats", "--ping-interval", "5",
                                           "--max-body-kib", "64"},
                                          &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->httpPort, 8080);
    EXPECT_EQ(config->pushPort, 8081);
    EXPECT_EQ(config->databasePath(), "/tmp/d/devserver.sqlite");
    EXPECT_EQ(config->updateDir, "/tmp/d/update");
    EXPECT_TRUE(config->demo);
    EXPECT_TRUE(config->demoChats);
    EXPECT_EQ(config->pingIntervalSeconds, 5);
    // No --host is given, so the bind address falls back to 127.0.0.1.
    EXPECT_EQ(config->bindAddress.toString(), "127.0.0.1");
    // --max-body-kib 64 gives 64 × 1024 = 65536 bytes for the general limit only. The upload limit
    // stays separate and stays above 50 MiB.
    EXPECT_EQ(config->bodyLimits.general, 64 * 1024);
    EXPECT_GT(config->bodyLimits.upload, 50 * 1024 * 1024);   // the largest bucket fits
}

TEST(Config, RefusesBadArguments)
{
    // Each line has exactly one bad setting: no data dir, a port above 65535, a port that is not a
    // number, a zero ping interval, an unparsable host, an unknown flag, and a zero body limit.
    const QStringList cases[] = {
        {"devserver", "--http-port", "1"},                                        // no data dir
        {"devserver", "--data-dir", "/tmp/d", "--http-port", "70000"},
        {"devserver", "--data-dir", "/tmp/d", "--push-port", "x"},
        {"devserver", "--data-dir", "/tmp/d", "--ping-interval", "0"},
        {"devserver", "--data-dir", "/tmp/d", "--host", "not-an-address"},
        {"devserver", "--data-dir", "/tmp/d", "--no-such-flag"},
        {"devserver", "--data-dir", "/tmp/d", "--max-body-kib", "0"},
    };
    for (const QStringList &arguments : cases) {
        QString error;
        EXPECT_FALSE(parseServerConfig(arguments, &error)) << arguments.join(' ').toStdString();
        // Every refusal also fills in the error text.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Config, ReadsASettingsFileThatTheCommandLineOverrides)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("devserver.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lines starting with # or ; are ignored, and keys live under [server] and [demo]. data_dir is
    // relative, and chats=no reads as false.
    file.write("# comments are allowed\n[server]\n; and these\nhost=0.0.0.0\nhttp_port=8080\npush_port=8081\n"
               "data_dir=data\nclient_dir=/usr/share/c\nreply_delay_ms=5\n[demo]\nenabled=true\nchats=no\n");
    file.close();

    QString error;
    // The file sets push_port to 8081; --push-port on the command line wins with 9001.
    auto config = parseServerConfig({"devserver", "--config", path, "--push-port", "9001"}, &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->bindAddress.toString(), "0.0.0.0");
    EXPECT_EQ(config->httpPort, 8080);
    EXPECT_EQ(config->pushPort, 9001);
    EXPECT_EQ(config->dataDir, dir.filePath("data")); // relative to the file
    EXPECT_EQ(config->clientDir, "/usr/share/c");
    EXPECT_EQ(config->replyDelayMs, 5);
    EXPECT_TRUE(config->demo);
    EXPECT_FALSE(config->demoChats);
    EXPECT_EQ(config->pingIntervalSeconds, 30); // the default where neither says

    // A config path that does not exist makes parsing fail, and the error names the file.
    EXPECT_FALSE(parseServerConfig({"devserver", "--config", dir.filePath("missing.conf")}, &error));
    EXPECT_TRUE(error.contains("missing.conf")) << error.toStdString();
}
