// PlayerControl's contact rules: what touching a level object does, in a
// fixed order of seven rules, and the three timed routines that finish the
// work after a delay.
#include "game/play/player_control.h"

#include "engine/anim/anim_controller.h"
#include "engine/anim/tween.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/feedback/sound_manager.h"
#include "game/play/pieces.h"
#include "game/play/stack_look.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"

#include <climits>
#include <cmath>

namespace game {

namespace {

constexpr float kCubeStep = 0.25f;
// Where the two win effects burst, from the character: to each side, up, ahead.
constexpr float kEffectSide = 9.0f, kEffectHeight = 4.0f, kEffectAhead = -4.0f;

// A float truncated toward zero as a 32-bit integer; values past the
// integer's range stop at its ends instead of being undefined.
int32_t truncate_to_int(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void show_mesh(ss::ObjectRef o) { o.get<ss::MeshRenderer>()->enabled = true; }

}  // namespace

void PlayerControl::on_trigger_enter(ss::ObjectRef other) {
    // Rule 1: the dance stage (by layer; independent of the tag rules).
    if (other.layer() == engine().layer_index("dance")) {
        ss::tween_move(object(), targett.position(), ss::over(0.5f));
        anim1->set_trigger("active");
        container_cubes.child(1).set_active(false);
    }

    const std::string& tag = other.tag();

    // Rule 2: a coin marker of the finish road.
    if (tag == tags::score) {
        roadwin& m = *other.get<roadwin>();
        m.s1.set_active(true);
        m.s2.set_active(true);
        m.s3.set_active(false);
        m.s4.set_active(false);
        scorescoins = m.xCoin * 50.0f;
    }

    // Rule 3: the end of the ice opens the box.
    if (tag == tags::iceend) {
        Fill_bridge& gap = *other.get<Fill_bridge>();
        engine().start_routine(*this, openbox(0.4f));
        show_mesh(other);
        gap.is_fill = true;
    }

    // Rule 4: the start of the finish road.
    if (tag == tags::bomwin) {
        caml->set_trigger("move");
        anim->set_bool("run", true);
        particsystem->play();
        particsystem1->play();
        mnj->RoadWin();
    }

    // Rule 5: a cube joins the bottom of the stack.
    if (tag == tags::ice) {
        lis_cubes_add.push_back(other);
        const int n = static_cast<int>(lis_cubes_add.size());
        coun_ice += 1;
        count_cube += 1.0f;
        other.set_parent(container_cubes, true);
        childs -= 1;
        other.set_local_position(ss::vec3(0.0f, -kCubeStep * float(n), 0.0f));
        if (auto mr = other.get<ss::MeshRenderer>(); !mr.empty()) mr->set_material({stack_shade(mr->material().name, n)});
        SoundManager::instance->Play("collect_cube");
        const ss::vec3 c = container_cubes.local_position();
        ss::tween_move_local(container_cubes, ss::vec3(c.x, kCubeStep * float(n), c.z),
                             ss::over(0.3f).eased(ss::Ease::OutQuart));
        other.get<ss::BoxCollider>()->enabled = false;
        // The cube pops onto the stack: it lands a quarter larger and settles.
        const ss::vec3 size = other.local_scale();
        other.set_local_scale(size * 1.25f);
        ss::tween_scale(other, size, ss::over(0.15f).eased(ss::Ease::OutQuad));
    }

    // Rule 6: a bridge gap takes the newest cube; with none the level is lost.
    if (tag == tags::fill) {
        Fill_bridge& gap = *other.get<Fill_bridge>();
        if (!gap.is_fill) {
            anim->set_bool("active", false);
            is_fill = true;
            SoundManager::instance->Play("collect_cube");
            if (!lis_cubes_add.empty()) {
                show_mesh(other);
                gap.is_fill = true;
                ss::ObjectRef last = lis_cubes_add.back();
                lis_cubes_add.pop_back();
                last.set_active(false);
                coun_ice -= 1;
                const ss::vec3 c = container_cubes.local_position();
                ss::tween_move_local(container_cubes, ss::vec3(c.x, kCubeStep * float(lis_cubes_add.size()), c.z),
                                     ss::over(0.2f));
            } else {
                speed = 0.0f;
                is_lose = true;
                rb->move_position(object().position());
                // A run-off up the finish road moves the body by velocity,
                // not towards a target: without this it would run on past
                // the lost gap and win on the road's last gaps.
                rb->set_velocity(ss::vec3(0.0f));
            }
        }
    }

    // Rule 7: the last gaps of the finish road; the last cube wins.
    if (tag == tags::fillwin) {
        Fill_bridge& gap = *other.get<Fill_bridge>();
        if (!gap.is_fill) {
            show_mesh(other);
            gap.is_fill = true;
            if (lis_cubes_add.empty()) {
                // Reached the road's gaps with nothing left to spend: the
                // level is won here, as if the last cube had just gone.
                SoundManager::instance->Play("collect_cube");
                win_level();
            } else {
                ss::ObjectRef last = lis_cubes_add.back();
                last.set_active(false);
                lis_cubes_add.pop_back();
                coun_ice -= 1;
                SoundManager::instance->Play("collect_cube");
                const ss::vec3 c = container_cubes.local_position();
                ss::tween_move_local(container_cubes, ss::vec3(c.x, kCubeStep * float(lis_cubes_add.size()), c.z),
                                     ss::over(0.2f));
                if (lis_cubes_add.empty()) win_level();
            }
        }
    }
}

void PlayerControl::win_level() {
    is_win = true;
    container_cubes.child(1).destroy();
    anim->set_bool("win", true);
    anim->set_bool("dance", true);
    engine().start_routine(*this, sound());
    GameManager& gm = *GameManager::instance;
    gm.finish_swipes(swipes_made);
    const int32_t c = gm.getcoin();
    gm.setcoin(truncate_to_int(static_cast<float>(c) + scorescoins));
    const float s = gm.getscorecoin();
    gm.setscorecoin(std::trunc(s + scorescoins));
    engine().start_routine(*this, show());
}

ss::Routine PlayerControl::openbox(float timeopen) {
    co_await ss::wait_seconds(timeopen);
    boxclock.set_active(false);
    boxopen.set_active(true);
}

ss::Routine PlayerControl::sound() {
    SoundManager::instance->Play("final_win");
    co_await ss::wait_seconds(0.3f);
}

ss::Routine PlayerControl::show() {
    co_await ss::wait_seconds(1.0f);
    // Shown, each effect bursts from beside and above the character (left,
    // then right, a little beyond it), where the finish view looks.
    const ss::vec3 at = object().position();
    const ss::Ref<ss::ParticleEffect> effects[] = {Show_phao, Show_phao1};
    for (int k = 0; k < 2; ++k) {
        ss::ObjectRef o = effects[k].object();
        o.set_active(true);
        o.set_position(at + ss::vec3(k == 0 ? -kEffectSide : kEffectSide, kEffectHeight, kEffectAhead));
        effects[k]->play();
    }
}

}  // namespace game
