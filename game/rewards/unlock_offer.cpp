#include "game/rewards/unlock_offer.h"

#include "game/progress/game_manager.h"
#include "game/rewards/reward_screen.h"
#include "game/screens/ingame_screens.h"

namespace game {

void unlockskins::on_first_frame() {
    GameManager& gm = *GameManager::instance;
    for (int n = kFirst; n <= kLast; ++n) {
        if (gm.getskin(n) != 0) continue;
        ss::at(skins, n - 1).set_active(true);
        spdlog::info("rewards: unlock offer of skin {}", n);
        saveSkin = n;
        return;
    }
    spdlog::info("rewards: unlock offer: every skin is owned, nothing to offer");
}

void unlockskins::btn_unlock() {
    play_sound("openskin");
    GameManager::instance->setskin(saveSkin, 1);
    spdlog::info("rewards: skin {} unlocked", saveSkin);
    panelskin.set_active(true);
    panelunlock.set_active(false);
}

void unlockskins::btn_no() {
    play_sound("click");
    GameManager::instance->setpourcentage(0);
    spdlog::info("rewards: unlock offer declined");
    for (ss::ObjectRef o = object().parent(); !o.empty(); o = o.parent()) {
        if (ss::Ref<rewardsystem> screen = o.get<rewardsystem>(); screen.alive()) {
            screen->step_level();
            return;
        }
    }
    engine().load_scene(engine().active_scene().index);
}

void register_unlock_offer(ss::Registry& r) {
    r.add<unlockskins>("unlockskins")
        .field("skins", &unlockskins::skins)
        .field("panelskin", &unlockskins::panelskin)
        .field("panelunlock", &unlockskins::panelunlock)
        .method("btn_unlock", &unlockskins::btn_unlock)
        .method("btn_no", &unlockskins::btn_no);
}

}  // namespace game
