#pragma once

#include <QProcess>

#include <memory>
#include <mutex>

namespace ovix {

// One player slot: the running (or finished) player of the last tone played in it.
struct PlayerSlot {
    std::mutex mutex;
    std::unique_ptr<QProcess> player;
};

// The host's two independent slots; a chime never cuts the ring tone and the other way round.
struct SoundState {
    PlayerSlot message;
    PlayerSlot call;
};

} // namespace ovix
