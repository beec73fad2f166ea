// PlayerControl's loop: the first frame, the per-frame swipe handling and
// arrival test, the part counter and the fixed-step movement.
#include "game/play/player_control.h"

#include "engine/anim/anim_controller.h"
#include "engine/anim/tween.h"
#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "game/feedback/sound_manager.h"
#include "game/feedback/cameras.h"
#include "game/feedback/control_vibrate.h"
#include "game/play/swipe_control.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"

namespace game {

namespace {
using namespace board_dir;
}  // namespace

void PlayerControl::on_first_frame() {
    instance = this;

    GameManager& gm = *GameManager::instance;
    state_cam = gm.camera;
    firtcamera = gm.firtCamera;
    seccamera = gm.SecCamera;
    gm.firtCamera->follow = chracter_placement;
    gm.firtCamera->look_at = chracter_placement;
    gm.SecCamera->follow = chracter_placement;
    gm.SecCamera->look_at = chracter_placement;

    mnj = engine().find_component<ManageUi>();
    rb = get<ss::RigidBody>();
    meshrender = get<ss::MeshRenderer>();
    bientam = object();
    lis_cubes_add.clear();
    manageui_script = engine().find_component<ManageUi>();

    character_model = chracter_placement.child(0);
    anim = character_model.get<ss::AnimController>();
    anim1 = targett.get<ss::AnimController>();
    caml = state_cam.object().get<ss::AnimController>();
    anim1->set_trigger("no_active");

    ss::Ref<CameraUI> effects = engine().find_component<CameraUI>();
    show_ice = effects->Show_Clear;
    show_ice.object().set_active(false);
    Show_phao = effects->phaohoa1;
    Show_phao1 = effects->phaohoa2;

    activetedSkin();
    listAllMaterial();
    ControlVibrate::Pulse(engine(), 20);  // only with vibration on in the settings

    dem = 0;
    childs = ss::at(part, 0).child_count();
}

void PlayerControl::on_frame() {
    if (game_stop || is_win) return;

    // Swipes, only while standing.
    if (!is_Moving && !is_Moving_auto && !is_moving_to_hole) {
        anim->set_bool("active", false);
        SwipeControl& sw = *swipe_script;
        struct Entry { bool set; ss::vec3 dir; const char* line; };
        const Entry entries[] = {
            {sw.swipe_left, kLeft, "swipe left"},
            {sw.swipe_right, kRight, "swipe right"},
            {sw.swipe_up, kForward, "swipe up"},
            {sw.swipe_down, kBack, "swipe down"},
        };
        for (const Entry& en : entries) {
            if (!en.set) continue;
            SoundManager::instance->Play("swipe");
            spdlog::debug("{}", en.line);
            ++swipes_made;
            if (en.dir == kForward) can_jump = true;
            set_Direction(en.dir);
            if (en.dir == kLeft || en.dir == kRight) can_jump = false;
            if (en.dir == kBack) {
                can_jump = false;
                in_the_end = false;
            }
            mnj->hide_swipe_panel();
            swipe_unrested_ = true;
            break;  // at most one flag is set
        }
    }

    // Arrival.
    const float dist = glm::distance(object().position(), next_Position);
    if (is_Moving) {
        if (dist <= min_distance) reset_all();
    } else if (is_Moving_auto) {
        if (dist <= min_distance) {
            reset_all_auto_move();
            set_Direction(next_dir);
        }
    } else if (hole_active || is_moving_to_hole) {
        // A hole is a way through: once the character is on it, it goes on
        // to the hole's transfer point and stands there.
        if (dist <= min_distance) leave_hole();
    }

    part_counter();
    if (swipe_unrested_ && !is_Moving && !is_Moving_auto && !hole_active && !is_moving_to_hole) {
        swipe_unrested_ = false;
        spdlog::debug("player: standing");
    }
}

void PlayerControl::part_counter() {
    if (childs != 0) return;
    if (dem >= 3) return;
    ++dem;
    if (dem == 3) return;
    show_ice.object().set_active(true);
    show_ice->play();
    SoundManager::instance->Play("Clear");
    // Cubes collected earlier have moved under the container and no longer
    // count; a part past the end of the list has none.
    childs = dem < static_cast<int32_t>(part.size()) ? part[size_t(dem)].child_count() : 0;
}

void PlayerControl::on_fixed_step() {
    if (is_win) {
        rb->set_velocity(ss::vec3(0.0f));
        manageui_script->show_win();
        game_stop = true;
    }
    if (is_lose) manageui_script->show_lose();
    if (is_win) return;
    if (!is_Moving && !is_move_return && !is_Moving_auto && !hole_active) return;

    const float d = speed * engine().time().fixed_delta;
    const ss::vec3 pos = object().position();
    const ss::vec3 to = next_Position - pos;
    const float len = glm::length(to);
    const ss::vec3 p = len <= d ? next_Position : pos + to * (d / len);
    rb->move_position(p);
}

void PlayerControl::end_slide_common(const char* log_line) {
    rb->set_velocity(ss::vec3(0.0f));
    direction = ss::vec3(0.0f);
    object().set_position(next_Position);
    next_Position = ss::vec3(0.0f);
    // The character squashes at the stop and springs back; only the model,
    // never the body, so the slide's outcome does not depend on it.
    if (character_model.alive()) {
        character_model.set_local_scale(ss::vec3(1.1f, 0.85f, 1.1f));
        ss::tween_scale(character_model, ss::vec3(1.0f), ss::over(0.15f).eased(ss::Ease::OutQuad));
    }
    spdlog::debug("{}", log_line);
}

void PlayerControl::reset_all() {
    anim->set_bool("active", true);
    is_Moving = false;
    is_Moving_auto = false;
    end_slide_common("i'm reached 1 ");
}

void PlayerControl::reset_all_auto_move() {
    is_Moving_auto = false;
    end_slide_common("i'm reached 2 ");
}

void PlayerControl::reset_all_hole() {
    hole_active = false;
    end_slide_common("i'm reached 3 ");
}

void PlayerControl::leave_hole() {
    reset_all_hole();
    is_moving_to_hole = false;
    ss::ObjectRef self = object();
    const float y = self.position().y;
    self.set_position(ss::vec3(hole_next_pos.x, y, hole_next_pos.z));
}

}  // namespace game
