/*
 * Maps three commands onto a TonePlayer and the SoundState found in the registry. The message and
 * call tones each play through their own player slot in that state, chosen by a member pointer.
 * Only the call slot has a stop command. All three run on the main thread.
 */
#include "commands/sound_commands.h"

#include "app/state_registry.h"
#include "commands/command_table.h"
#include "sound/sound_state.h"
#include "sound/tone_player.h"

namespace ovix {

namespace {

CommandOutcome play(StateRegistry &states, TonePlayer &player, PlayerSlot SoundState::*slot, const QString &tone)
{
    const auto sound = states.get<SoundState>();
    if (!sound)
        return CommandOutcome::failure(QStringLiteral("启动系统音频播放失败：声音状态未注册"));
    // `(*sound).*slot` picks the member the pointer names, e.g. `&SoundState::message` selects
    // `sound->message`. The tone name is passed along with it.
    const QString error = player.play((*sound).*slot, tone);
    return error.isEmpty() ? CommandOutcome::success() : CommandOutcome::failure(error);
}

} // namespace

void addSoundCommands(CommandTable &table, StateRegistry &states, TonePlayer &player)
{
    table.add({"play_message_sound", {}, Execution::MainThread, [&states, &player](const CommandRequest &) {
                   return play(states, player, &SoundState::message, QStringLiteral("message"));
               }});
    table.add({"play_call_sound", {}, Execution::MainThread, [&states, &player](const CommandRequest &) {
                   return play(states, player, &SoundState::call, QStringLiteral("call"));
               }});
    table.add({"stop_call_sound", {}, Execution::MainThread, [&states](const CommandRequest &) {
                   // With no registered state there is nothing to stop, and the answer is still
                   // success.
                   if (const auto sound = states.get<SoundState>())
                       TonePlayer::stop(sound->call);
                   return CommandOutcome::success();
               }});
}

} // namespace ovix
