/*
 * Runs the restart cover as two phases over one timer: grow and wait, then hold, shrink and
 * destroy. leaving_ selects the phase, and t_ restarts at zero when it flips.
 */
#include "game/screens/scene_transition.h"

#include "engine/anim/easing.h"
#include "game/progress/game_manager.h"

#include <spdlog/spdlog.h>


namespace game {

void SceneTransition::on_first_frame() {
    // The handle is kept for comparison only, so it stays usable after the old GameManager is
    // gone.
    scene_marker_ = GameManager::instance.handle();
    t_ = 0.0f;
    target().set_local_scale(ss::vec3(0.0f, 0.0f, 1.0f));
}

void SceneTransition::on_frame() {
    t_ += engine().time().unscaled_delta;
    if (!leaving_) {
        const float k = duration > 0.0f ? ss::ease(ss::Ease::OutCubic, t_ / duration) : 1.0f;
        target().set_local_scale(ss::vec3(k, k, 1.0f));
        if (GameManager::instance.handle() != scene_marker_ || t_ >= give_up) {
            leaving_ = true;
            t_ = 0.0f;
            // The new scene may start before growing has finished, so the card jumps to full size
            // before the hold.
            target().set_local_scale(ss::vec3(1.0f));
        }
        return;
    }
    // Negative during the hold. With hold 0.2 and duration 0.25, the object goes about 0.45 s
    // after leaving began.
    const float s = t_ - hold;
    if (s < 0.0f) return;
    const float k = duration > 0.0f ? 1.0f - ss::ease(ss::Ease::OutCubic, s / duration) : 0.0f;
    target().set_local_scale(ss::vec3(k, k, 1.0f));
    if (s >= duration) {
        spdlog::info("screens: restart cover gone");
        object().destroy();
    }
}

void register_scene_transition(ss::Registry& r) {
    r.add<SceneTransition>("SceneTransition")
        .field("card", &SceneTransition::card)
        .field("duration", &SceneTransition::duration)
        .field("hold", &SceneTransition::hold)
        .field("give_up", &SceneTransition::give_up);
}

}  // namespace game
