/*
 * Tests TonePlayer. It writes the embedded tone for a slot name into its directory unless that
 * file already exists, then starts the configured command with the file path appended as the last
 * argument, and keeps the process in a PlayerSlot. SoundState holds separate call and message
 * slots. The file also tests choosing the player command from an environment variable, and
 * ensurePrivateDir, which creates a 0700 directory and refuses directories that are open to others
 * or are links.
 */
#include "platform/platform_defaults.h"
#include "platform/private_files.h"
#include "sound/tone_player.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

using namespace ovix;

namespace {

// A stand-in player that keeps running until killed; the tone path arrives as $0.
TonePlayerConfig sleepingPlayer(const QString &dir)
{
    // With sh -c, the appended tone path becomes $0. The exec makes sleep the very process
    // QProcess tracks, so killing it leaves nothing behind.
    return {{"sh", "-c", "exec sleep 30"}, dir};
}

bool running(PlayerSlot &slot)
{
    // The slot is read under its mutex; an empty slot and a process that is no longer running both
    // count as not running.
    std::lock_guard lock(slot.mutex);
    return slot.player && slot.player->state() == QProcess::Running;
}

} // namespace

TEST(TonePlayer, PlayingTwiceInASlotLeavesOnePlayerAndSlotsAreIndependent)
{
    QTemporaryDir dir;
    TonePlayer player(sleepingPlayer(dir.path()));
    SoundState sound;
    ASSERT_EQ(player.play(sound.call, "call"), "");
    QProcess *first = sound.call.player.get();
    const qint64 firstPid = first->processId();
    // Playing again in the same slot must replace the process: the new pid differs, and the old
    // pid can no longer be signalled.
    ASSERT_EQ(player.play(sound.call, "call"), "");
    EXPECT_NE(sound.call.player->processId(), firstPid);
    EXPECT_NE(::kill(pid_t(firstPid), 0), 0) << "the first call player must be gone";

    ASSERT_EQ(player.play(sound.message, "message"), "");
    TonePlayer::stop(sound.call);
    EXPECT_FALSE(running(sound.call));
    EXPECT_TRUE(running(sound.message)) << "stopping the call tone must not cut the chime";
    TonePlayer::stop(sound.message);
    TonePlayer::stop(sound.message); // stopping an empty slot is fine

    // The tone file is named after the slot name and must match the embedded resource byte for
    // byte.
    QFile written(dir.filePath("ovix-im-call.mp3"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile embedded(":/tones/call.mp3");
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), embedded.readAll());
}

TEST(TonePlayer, AnExistingToneFileIsPlayedUnchanged)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("ovix-im-call.mp3"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not the embedded tone");
    existing.close();
    // This player copies the file it was given into a file named played next to it, which shows
    // which bytes reached the player.
    TonePlayer player({{"sh", "-c", "cat \"$0\" > \"$(dirname \"$0\")/played\""}, dir.path()});
    SoundState sound;
    ASSERT_EQ(player.play(sound.call, "call"), "");
    // Waits until the copy is done before reading it.
    sound.call.player->waitForFinished(3000);
    QFile played(dir.filePath("played"));
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_EQ(played.readAll(), "not the embedded tone");
}

TEST(TonePlayer, FailuresAnswerTheirTextsAndLeaveTheSlotEmpty)
{
    QTemporaryDir dir;
    SoundState sound;
    // The player path does not exist, so starting fails and the slot must stay null instead of
    // keeping a dead process.
    TonePlayer missing({{dir.filePath("no-such-player")}, dir.path()});
    EXPECT_TRUE(missing.play(sound.message, "message").startsWith("启动系统音频播放失败："));
    EXPECT_EQ(sound.message.player, nullptr);

    // The directory is missing, so writing the tone fails before any process starts.
    TonePlayer unwritable(sleepingPlayer(dir.filePath("missing/dir")));
    EXPECT_TRUE(unwritable.play(sound.message, "message").startsWith("写入临时音频失败："));
    EXPECT_EQ(sound.message.player, nullptr);
}

TEST(TonePlayer, ThePlatformsPlayerUnlessTheEnvironmentNamesAnother)
{
    // The variable is saved and restored afterwards, with null meaning it was unset, so this test
    // does not change the environment seen by other tests.
    const QByteArray saved = qgetenv("OVIX_SOUND_PLAYER");
    qunsetenv("OVIX_SOUND_PLAYER");
    EXPECT_EQ(TonePlayerConfig::fromEnvironment(platformDefaults().soundPlayer).command, QStringList({"mpg123", "-q"}));
    // A set variable is split on spaces into a program and its arguments, and it replaces the
    // default that was passed in.
    qputenv("OVIX_SOUND_PLAYER", "paplay --volume 30000");
    EXPECT_EQ(TonePlayerConfig::fromEnvironment({"mpg123", "-q"}).command, QStringList({"paplay", "--volume", "30000"}));
    if (saved.isNull())
        qunsetenv("OVIX_SOUND_PLAYER");
    else
        qputenv("OVIX_SOUND_PLAYER", saved);
}

TEST(PrivateTempDir, IsCreatedPrivateAndOpenDirectoriesAreRefused)
{
    QTemporaryDir base;
    QString error;
    const QString mine = ensurePrivateDir(base.filePath("ovix"), &error);
    ASSERT_FALSE(mine.isEmpty()) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &info), 0);
    // Only the permission bits are compared; the file-type bits of st_mode are masked off.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString open = base.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);
    // A directory that everyone can write to is refused (the result is empty) instead of being
    // tightened.
    EXPECT_TRUE(ensurePrivateDir(open, &error).isEmpty());

    // A link to a valid private directory is still refused, so the check looks at the path itself.
    ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(base.filePath("link")).constData()), 0);
    EXPECT_TRUE(ensurePrivateDir(base.filePath("link"), &error).isEmpty()) << "a link must not be followed";
}
