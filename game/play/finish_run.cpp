/*
 * Plays the finish area frame by frame: a steered run that uses up the player's stack while the
 * container sinks, a follower that copies the player's position, and a height measured once and
 * handed to another component. The first frame of the run latches `ismoving`, so steering stays on
 * even if `winlevel` later turns false. The timer counts down only inside the run branch, so the
 * cube and container steps pause with the run.
 */
#include "game/play/finish_run.h"

#include "engine/anim/anim_controller.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"
#include "game/play/swipe_control.h"

#include <climits>
#include <cmath>

namespace game {

namespace {
constexpr float kSteerSpeed = 30.0f;  // units per second
constexpr float kCubeInterval = 0.1f;
constexpr float kContainerDrop = 2.0f;
}  // namespace

void winlevelcontrol::on_first_frame() {
    swîpecontrol = get<SwipeControl>();
    container = engine().find_with_tag(tags::container);
}

void winlevelcontrol::on_frame() {
    const float dt = engine().time().delta;
    ss::ObjectRef self = object();
    // Tested before the run branch below sets `ismoving`, so steering starts one frame after the
    // run.
    if (ismoving && !scriptrunning) {
        if (engine().input().axis_pointer_x() < 0.0f) self.translate(ss::vec3(-kSteerSpeed * dt, 0.0f, 0.0f));
        if (engine().input().axis_pointer_x() > 0.0f) self.translate(ss::vec3(kSteerSpeed * dt, 0.0f, 0.0f));
    }
    if (swîpecontrol->winlevel && !scriptrunning) {
        ismoving = true;
        timer -= dt;
        lis_cubes_add = get<PlayerControl>()->lis_cubes_add;
        if (!checkcolider) {
            engine().find("firstice").set_active(false);
            checkcolider = true;
        }
        self.translate(ss::vec3(0.0f, 0.0f, speed * dt));
        engine().find_with_tag(tags::mainplayer).get<ss::AnimController>()->enabled = false;
    }
    // The timer is reset, not topped up, so a frame of 0.25 s still takes one step, not two. Past
    // the end of the stack `i` keeps growing and the container keeps sinking.
    if (timer < 0.0f) {
        const ss::vec3 p = container.position();
        container.set_position(ss::vec3(p.x, p.y - kContainerDrop, p.z));
        if (i < static_cast<int32_t>(lis_cubes_add.size())) lis_cubes_add[size_t(i)].destroy();
        timer = kCubeInterval;
        i += 1;
    }
}

void groundtrail::on_first_frame() { player = engine().find_with_tag(tags::player); }

void groundtrail::on_frame() { object().set_position(player.position()); }

void EndDistance::on_first_frame() {
    // Positive when `return_object` is higher. The limits below are plus and minus 2^31, which a
    // float holds exactly; casting NaN or a value outside the range would be undefined. 7.9 gives
    // 7, -7.9 gives -7.
    const float d = return_object.position().y - object().position().y;
    spdlog::debug(" distance :{}", d);
    // Truncated toward zero; a height past the integer's range stops at its ends.
    distance = std::isnan(d) ? 0 : d >= 2147483648.0f ? INT32_MAX : d <= -2147483648.0f ? INT32_MIN : static_cast<int32_t>(d);
    return_object.get<ReturnDistance>()->distance = static_cast<float>(distance);
}

void register_finish_run(ss::Registry& r) {
    r.add<winlevelcontrol>("winlevelcontrol")
        .field("speed", &winlevelcontrol::speed)
        .field("swîpecontrol", &winlevelcontrol::swîpecontrol)
        .field("lis_cubes_add", &winlevelcontrol::lis_cubes_add)
        .field("i", &winlevelcontrol::i)
        .field("checkcolider", &winlevelcontrol::checkcolider)
        .field("ismoving", &winlevelcontrol::ismoving)
        .field("scriptrunning", &winlevelcontrol::scriptrunning)
        .field("container", &winlevelcontrol::container)
        .field("timer", &winlevelcontrol::timer);
    r.add<groundtrail>("groundtrail");
    r.add<EndDistance>("EndDistance")
        .field("distance", &EndDistance::distance)
        .field("return_object", &EndDistance::return_object);
}

}  // namespace game
