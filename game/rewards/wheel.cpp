#include "game/rewards/wheel.h"

#include "engine/anim/tween.h"
#include "engine/physics/physics.h"
#include "game/play/player_control.h"
#include "game/rewards/number_format.h"

namespace game {

float wheellScore::factor(std::string_view tag) {
    if (tag == "1") return 1.5f;
    if (tag == "2") return 2.0f;
    if (tag == "3") return 3.0f;
    if (tag == "4") return 5.0f;
    return 0.0f;
}

void wheellScore::on_first_frame() {
    muiten = object().find_child("muiten");
    if (muiten.empty()) {
        warned_ = true;
        throw ss::MissingReference("the wheel '" + object().name() + "' has no child named muiten");
    }
    // The swing is a value tween on the needle that turns it and then casts
    // the ray at once: the bonus is taken from the pose that this frame
    // draws (tweens run after the per-frame step, so a ray there would
    // read the needle's pose of the frame before, one card behind at a
    // crossing).
    const ss::quat from = muiten.rotation(), to = ss::quat_from_euler({0.0f, 0.0f, kSwingTo});
    ss::tween_value(muiten, 0.0f, 1.0f, ss::over(kSwingSeconds).eased(ss::Ease::Linear).yoyo_forever(),
                    [this, from, to](float f) {
                        if (muiten.empty()) return;
                        muiten.set_rotation(glm::slerp(from, to, f));
                        scorewwheel();
                    });
}

void wheellScore::scorewwheel() {
    if (muiten.empty()) return;  // reported on the first frame
    auto warn_once = [this](const std::string& what) {
        if (!warned_) spdlog::error("wheellScore.on_frame: {}; the bonus is not computed", what);
        warned_ = true;
    };
    if (muiten.child_count() == 0) return warn_once("the needle has no tip (first child)");
    ss::PhysicsWorld* world = engine().service<ss::PhysicsWorld>();
    if (!world) return warn_once("no physics world");
    const ss::vec3 origin = muiten.child(0).position();
    ss::RayHit hit;
    if (!world->raycast(origin, object().forward(), ss::LayerMask{kDefaultRayLayers}, hit, kRayLength)) return;
    const std::string& tag = hit.object.tag();
    const float f = factor(tag);
    if (f == 0.0f) return;
    rewardScores = to_int_truncated(double(PlayerControl::instance->scorescoins * f));
    rewardScore->set_text(fmt::format("+{}", rewardScores));
}

void register_wheel(ss::Registry& r) {
    r.add<wheellScore>("wheellScore")
        .field("rewardScore", &wheellScore::rewardScore)
        .field("rewardScores", &wheellScore::rewardScores);
}

}  // namespace game
