#pragma once

namespace ovix {

class CommandTable;
class StateRegistry;
class TonePlayer;

// `play_message_sound`, `play_call_sound`, `stop_call_sound` over the registered SoundState.
void addSoundCommands(CommandTable &table, StateRegistry &states, TonePlayer &player);

} // namespace ovix
