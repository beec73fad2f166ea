/*
 * Offers the first skin not yet owned, clears the surrounding UI from view and carries out the
 * player's answer. The first frame picks the skin into saveSkin and fills put_away_; either button
 * restores what that list holds before moving on. Unlocking sets the skin's flag, while declining
 * leaves through the reward screen's step_level or, without one, a reload.
 */
#include "game/rewards/unlock_offer.h"

#include "game/progress/game_manager.h"
#include "game/rewards/reward_screen.h"
#include "game/screens/ingame_screens.h"

#include <functional>

namespace game {

void unlockskins::on_first_frame() {
    GameManager& gm = *GameManager::instance;
    for (int n = kFirst; n <= kLast; ++n) {
        if (gm.getskin(n) != 0) continue;
        // Skins count from 1 and the list from 0, so skin 3 uses entry 2.
        ss::at(skins, n - 1).set_active(true);
        spdlog::info("rewards: unlock offer of skin {}", n);
        saveSkin = n;
        put_away_the_rest();
        return;
    }
    spdlog::info("rewards: unlock offer: every skin is owned, nothing to offer");
}

void unlockskins::btn_unlock() {
    play_sound("openskin");
    GameManager::instance->setskin(saveSkin, 1);
    spdlog::info("rewards: skin {} unlocked", saveSkin);
    bring_back_the_rest();
    panelskin.set_active(true);
    panelunlock.set_active(false);
}

void unlockskins::btn_no() {
    play_sound("click");
    GameManager::instance->setpourcentage(0);
    spdlog::info("rewards: unlock offer declined");
    bring_back_the_rest();
    for (ss::ObjectRef o = object().parent(); !o.empty(); o = o.parent()) {
        if (ss::Ref<rewardsystem> screen = o.get<rewardsystem>(); screen.alive()) {
            screen->step_level();
            // Returns even if step_level gave false: that means this screen has already changed
            // the level.
            return;
        }
    }
    engine().load_scene(engine().active_scene().index);
}

void unlockskins::put_away_the_rest() {
    auto put_away = [this](ss::ObjectRef o) {
        for (ss::Component* c : o.components()) {
            auto* image = dynamic_cast<ss::ui::Image*>(c);
            auto* label = dynamic_cast<ss::ui::Label*>(c);
            // Only components enabled at this moment are recorded, so those already off stay off
            // when the rest comes back.
            if ((image || label) && c->enabled) {
                c->enabled = false;
                put_away_.emplace_back(c);
            }
        }
    };
    std::function<void(ss::ObjectRef)> whole = [&](ss::ObjectRef o) {
        put_away(o);
        for (int i = 0; i < o.child_count(); ++i) whole(o.child(i));
    };
    // Up from the offer to its canvas: each level's own picture (a panel's
    // backdrop) and everything beside the way up.
    ss::ObjectRef on_the_way = object();
    // on_the_way is the child the climb came from. Skipping it spares the branch holding the
    // offer, while its siblings are put away with their whole subtrees.
    for (ss::ObjectRef up = object().parent(); !up.empty(); on_the_way = up, up = up.parent()) {
        put_away(up);
        for (int i = 0; i < up.child_count(); ++i)
            if (up.child(i) != on_the_way) whole(up.child(i));
        if (up.get<ss::ui::Canvas>().alive()) break;
    }
}

void unlockskins::bring_back_the_rest() {
    // Objects may have been destroyed while put away, hence the alive() test.
    for (ss::Ref<ss::Component>& c : put_away_)
        if (c.alive()) c->enabled = true;
    put_away_.clear();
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
