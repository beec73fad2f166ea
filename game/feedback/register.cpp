// Registers the feedback components (sounds, vibration, cameras).
#include "engine/core/registry.h"
#include "game/feedback/board_framing.h"
#include "game/feedback/cameras.h"
#include "game/feedback/sound_manager.h"

namespace game {

void register_feedback(ss::Registry& r) {
    register_sound_manager(r);
    register_cameras(r);
    register_board_framing(r);
    (void)r;
}

}  // namespace game
