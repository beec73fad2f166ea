// Registers the level-play components.
#include "game/play/register.h"

#include "engine/core/registry.h"
#include "game/play/finish_run.h"
#include "game/play/ice.h"
#include "game/play/moments.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"
#include "game/play/stack_look.h"
#include "game/play/swipe_control.h"

namespace game {

void register_play(ss::Registry& r) {
    // SwipeControl is bound here, field by field, and its private tracking state (the positions
    // and the held swipe) is left out. The other components go through the register function of
    // their own header, so a new field of StackBadge, for example, belongs in register_stack_look,
    // not in this chain.
    r.add<SwipeControl>("SwipeControl")
        .field("enabled", &SwipeControl::enabled)
        .field("is_swipe", &SwipeControl::is_swipe)
        .field("swipe_left", &SwipeControl::swipe_left)
        .field("swipe_right", &SwipeControl::swipe_right)
        .field("swipe_up", &SwipeControl::swipe_up)
        .field("swipe_down", &SwipeControl::swipe_down)
        .field("deadzone", &SwipeControl::deadzone)
        .field("winlevel", &SwipeControl::winlevel);
    register_pieces(r);
    register_player_control(r);
    register_ice(r);
    register_finish_run(r);
    register_stack_look(r);
    register_moments(r);
}

}  // namespace game
