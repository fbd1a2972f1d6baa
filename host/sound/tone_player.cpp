/*
 * Plays an embedded tone by copying it from Qt resources to a file in a private directory. It then
 * runs a configured command-line player on that file and keeps the QProcess in the caller's slot.
 * Each slot's mutex guards only the swap of the player pointer. Killing and waiting happen outside
 * the lock.
 */
#include "sound/tone_player.h"

#include "platform/private_files.h"

#include <QFile>

namespace ovix {

TonePlayerConfig TonePlayerConfig::fromEnvironment(QStringList platformPlayer)
{
    TonePlayerConfig config;
    config.command = std::move(platformPlayer);
    const QStringList command = QProcess::splitCommand(qEnvironmentVariable("OVIX_SOUND_PLAYER"));
    // An unset or empty variable splits into no words, which leaves the platform player in place.
    if (!command.isEmpty())
        config.command = command;
    return config;
}

TonePlayer::TonePlayer(TonePlayerConfig config) : m_config(std::move(config)) {}

void TonePlayer::stop(PlayerSlot &slot)
{
    std::unique_ptr<QProcess> player;
    {
        std::lock_guard lock(slot.mutex);
        // The player is moved out under the lock, so the kill and the wait of up to 2 s do not
        // hold the mutex.
        player = std::move(slot.player);
    }
    if (player && player->state() != QProcess::NotRunning) {
        player->kill();
        player->waitForFinished(2000);
    }
}

QString TonePlayer::play(PlayerSlot &slot, const QString &toneName)
{
    // Stopping first means each slot plays at most one tone at a time.
    stop(slot);

    QString error;
    const QString directory = m_config.directory.isEmpty() ? privateTempDir(&error) : m_config.directory;
    if (directory.isEmpty())
        return QStringLiteral("写入临时音频失败：") + error;
    const QString path = directory + QStringLiteral("/ovix-im-%1.mp3").arg(toneName);
    QFile tone(QStringLiteral(":/tones/%1.mp3").arg(toneName));
    if (!tone.open(QIODevice::ReadOnly))
        return QStringLiteral("写入临时音频失败：没有名为 %1 的提示音").arg(toneName);
    error = ensureFileWithContent(path, tone.readAll());
    if (!error.isEmpty())
        return QStringLiteral("写入临时音频失败：") + error;

    auto player = std::make_unique<QProcess>();
    // All three standard streams go to the null device, so there are no pipes for the host to
    // read.
    player->setStandardInputFile(QProcess::nullDevice());
    player->setStandardOutputFile(QProcess::nullDevice());
    player->setStandardErrorFile(QProcess::nullDevice());
    player->setProgram(m_config.command.value(0));
    // The leading arguments follow the program, and the tone path is appended last. For example,
    // "mpg123 -q" with the tone msg runs mpg123 -q <dir>/ovix-im-msg.mp3.
    player->setArguments(m_config.command.mid(1) << path);
    player->start();
    // If the start fails, the process is dropped here and the slot stays empty.
    if (!player->waitForStarted(3000))
        return QStringLiteral("启动系统音频播放失败：") + player->errorString();

    std::lock_guard lock(slot.mutex);
    slot.player = std::move(player);
    return {};
}

} // namespace ovix
