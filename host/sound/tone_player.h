#pragma once

#include "sound/sound_state.h"

#include <QString>
#include <QStringList>

namespace ovix {

struct TonePlayerConfig {
    // Program and leading arguments; the tone file's path is added as the last argument.
    QStringList command;
    // Where tone files are written; empty = the private per-user temp dir.
    QString directory;

    // The platform's player, or $OVIX_SOUND_PLAYER (a command line such as "paplay" or "mpg123 -q -o pulse").
    static TonePlayerConfig fromEnvironment(QStringList platformPlayer);
};

// Plays the embedded tones through a command-line player, one player per slot.
class TonePlayer {
public:
    explicit TonePlayer(TonePlayerConfig config);

    // Stops the slot's player, writes the tone file if it is not there yet and starts a player on it.
    // Answers an error text ("写入临时音频失败：..." / "启动系统音频播放失败：..."), empty on success.
    QString play(PlayerSlot &slot, const QString &toneName);
    // Kills and waits for the slot's player; never fails.
    static void stop(PlayerSlot &slot);

private:
    TonePlayerConfig m_config;
};

} // namespace ovix
