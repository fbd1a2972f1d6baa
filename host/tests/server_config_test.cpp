/*
 * Tests reading server addresses from INI files and saving them. withConfiguredAddresses starts
 * from the flag values. It fills each address still empty from the first listed file whose server
 * group has a valid value, and skips missing files without a report. Each invalid value adds one
 * problem line. saveServerAddresses gives non-empty text for an invalid address; otherwise it
 * writes the server keys and keeps the file's other settings.
 */
#include "app/server_config.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovix;

namespace {

// Writes text to name inside dir and returns its path. The file is closed when file goes out of
// scope, so the text is on disk before the path is used.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

} // namespace

TEST(ServerConfig, EachAddressComesFromTheFirstPlaceThatHasIt)
{
    QTemporaryDir dir;
    const QString user = writeFile(dir, "user.conf", "[server]\napi_base=https://user.example.com\n");
    // The # and ; lines are comments and must not disturb parsing.
    const QString system = writeFile(dir, "system.conf",
                                     "# comment\n[server]\n; another comment\napi_base=https://system.example.com\n"
                                     "push_url=wss://system.example.com/push\n");
    const QString missing = dir.filePath("missing.conf");

    // Flags come first, and each file only fills what is still empty. The first case takes
    // api_base from user.conf and push_url from system.conf.
    struct Case {
        const char *name;
        ServerAddresses flags;
        QStringList files;
        ServerAddresses expected;
    } cases[] = {
        {"files fill in per key", {}, {user, system}, {"https://user.example.com", "wss://system.example.com/push"}},
        {"flags win", {"http://127.0.0.1:1", "ws://127.0.0.1:2"}, {user, system}, {"http://127.0.0.1:1", "ws://127.0.0.1:2"}},
        {"missing user file", {}, {missing, system}, {"https://system.example.com", "wss://system.example.com/push"}},
        {"nothing anywhere", {}, {missing}, {}},
    };
    for (const Case &c : cases) {
        QStringList problems;
        // problems is passed in so the test can check that a valid setup reports nothing.
        const ServerAddresses got = withConfiguredAddresses(c.flags, c.files, &problems);
        EXPECT_EQ(got.apiBase, c.expected.apiBase) << c.name;
        EXPECT_EQ(got.pushUrl, c.expected.pushUrl) << c.name;
        EXPECT_TRUE(problems.isEmpty()) << c.name << ": " << problems.join(", ").toStdString();
    }
}

TEST(ServerConfig, AWrongAddressIsReportedAndTheNextFileIsUsed)
{
    QTemporaryDir dir;
    // Both values are invalid, which gives two problems. api_base falls back to system.conf, and
    // push_url stays empty because no later file has it.
    const QString user = writeFile(dir, "user.conf", "[server]\napi_base=javascript:alert(1)\npush_url=http://x.example\n");
    const QString system = writeFile(dir, "system.conf", "[server]\napi_base=https://system.example.com\n");
    QStringList problems;
    const ServerAddresses got = withConfiguredAddresses({}, {user, system}, &problems);
    EXPECT_EQ(got.apiBase, "https://system.example.com");
    EXPECT_EQ(got.pushUrl, "");
    ASSERT_EQ(problems.size(), 2);
    // Each problem starts with the file path and then group/key.
    EXPECT_TRUE(problems[0].startsWith(user + ": server/api_base")) << problems[0].toStdString();
}

TEST(ServerConfig, SavingKeepsTheFilesOtherSettingsAndRefusesWrongAddresses)
{
    QTemporaryDir dir;
    // The file lies in a subdirectory that does not exist yet.
    const QString path = dir.filePath("deeper/ovix-im.conf");
    {
        // The block ends before saving so that this QSettings writes ui/zoom to disk.
        QSettings other(path, QSettings::IniFormat);
        other.setValue("ui/zoom", 2);
    }
    EXPECT_EQ(saveServerAddresses(path, {"https://im.example.com", "wss://im.example.com/push"}), "");
    const ServerAddresses read = readServerAddresses(path, nullptr);
    EXPECT_EQ(read.apiBase, "https://im.example.com");
    EXPECT_EQ(read.pushUrl, "wss://im.example.com/push");
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("ui/zoom").toInt(), 2);

    // An ftp api_base and an https push_url are both refused. The refused saves leave the earlier
    // addresses in the file.
    EXPECT_NE(saveServerAddresses(path, {"ftp://im.example.com", "wss://im.example.com"}), "");
    EXPECT_NE(saveServerAddresses(path, {"https://im.example.com", "https://im.example.com"}), "");
    EXPECT_EQ(readServerAddresses(path, nullptr).apiBase, "https://im.example.com");
}
