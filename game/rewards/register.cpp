// Registers the reward components.
#include "engine/core/registry.h"
#include "game/rewards/coin_flight.h"
#include "game/rewards/number_anim.h"
#include "game/rewards/reward_screen.h"
#include "game/rewards/unlock_offer.h"
#include "game/rewards/wheel.h"

namespace game {

// Only hands the registry on: the reward screen's call adds three component types, the wheel's and
// the unlock offer's one each.
void register_rewards(ss::Registry& r) {
    register_reward_screen(r);
    register_wheel(r);
    register_unlock_offer(r);
    register_coin_flight(r);
    register_number_anim(r);
}

}  // namespace game
