// PlayerControl: the component on the player's object that makes the
// character play. This header holds its whole state, in declaration order,
// its engine hooks and the slide planner set_Direction(dir).
//
// First frame (player_loop.cpp): publishes `instance`, points both gameplay
// cameras of GameManager::instance at `chracter_placement`, takes the
// in-game screen controller, its own body and mesh, the character model and
// the three controllers, hides the clearing effect, applies the selected
// skin and map materials (activetedSkin, then listAllMaterial), vibrates for
// 20 ms and starts counting the cubes of part 0.
//
// Every frame: nothing once won or stopped; while standing, a swipe plays
// "swipe", is planned and hides the swipe hint; a slide that has come within
// `min_distance` of its target snaps onto it (an automatic one plans the next
// slide at once, from the arrival point); a hole, once reached, sends the
// character to its transfer point, where it stands again; the part counter
// plays the clearing effect and "Clear" when part 0 and then part 1 have no
// cubes left. Every fixed step: a won level stops the body, asks for the win
// panel and sets `game_stop`; a lost one asks for the lose panel; a slide
// under way moves the body `speed` x step towards its target through the
// physics world, so that the contacts along the way are found.
//
// Contacts (player_contacts.cpp): the seven rules in order (dance layer,
// "score", "iceend", "bomwin", "ice", "fill", "fillwin"), with the stack
// geometry and its tweens, and the timed routines openbox, sound and show
// (1 s after the win it shows the two win effects and plays them, placed
// beside and above the character, where the finish view looks).
// A win books the finish coins: "coin" and "scorecoin" each get their
// single-precision sum with `scorescoins`, truncated toward zero. A
// "fillwin" gap reached with an empty stack wins at once with the same
// booking.
//
// The planner casts one ray along `dir` on the ground layers (and, when that
// finds nothing, one on the finish layers), classifies what it met by its
// tag, and leaves the decision in the fields: the target `next_Position`, the
// follow-up direction `next_dir`, the hole's transfer point `hole_next_pos`
// and exactly one movement flag (`is_Moving`, `is_Moving_auto`, or
// `hole_active` with `is_moving_to_hole`). It never moves the character and
// never clears a flag. Stop, turn and hole pieces are reached on their own
// position; everything else 3 units before the hit point; a slide of 1 unit
// or less is not started, nor one whose target lies behind the player (an
// obstacle closer than 3 units). A zero `dir` casts nothing and only sets
// `direction`.
//
// Every field starts at its type's zero except `velocity` (zero as well, set
// by the constructor); the layouts supply the public ones. References the
// layout must supply are used without a test: a missing one ends the hook
// that uses it (one log line), as everywhere in the game.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/routine.h"

#include <cstdint>
#include <vector>

namespace ss {
class AnimController;
class VirtualCamera;
class StateDrivenCamera;
class ParticleEffect;
class MeshRenderer;
class RigidBody;
struct RayHit;
}  // namespace ss

namespace game {

// The four directions the character slides in on the board (+z forward, +x right).
namespace board_dir {
inline const ss::vec3 kForward(0.0f, 0.0f, 1.0f);
inline const ss::vec3 kBack(0.0f, 0.0f, -1.0f);
inline const ss::vec3 kRight(1.0f, 0.0f, 0.0f);
inline const ss::vec3 kLeft(-1.0f, 0.0f, 0.0f);
}  // namespace board_dir

// The planner's arithmetic, shared with the level tools that explain a plan.
// Where the slide ray starts: under the player at `pos`, 1 unit above the
// bottom of its mesh bounds `b`.
ss::vec3 slide_ray_origin(ss::vec3 pos, const ss::Bounds& b);
// Where a slide from `from` along `dir` that met `hit` on the ground layers
// ends: on the hit object's own position for stop, turn and hole pieces,
// else 3 units before the hit point along a board direction; at `from`'s height.
ss::vec3 slide_target(ss::vec3 from, ss::vec3 dir, const ss::RayHit& hit);
// Whether the planner refuses that target: 1 unit or less away, or behind
// the player (an obstacle closer than the 3-unit approach).
bool slide_too_short(ss::vec3 from, ss::vec3 target, ss::vec3 dir);
bool slide_target_behind(ss::vec3 from, ss::vec3 target, ss::vec3 dir);

class SwipeControl;
class ManageUi;

class PlayerControl : public ss::Component {
public:
    PlayerControl() { velocity = ss::vec3(0.0f); }

    static inline ss::Ref<PlayerControl> instance;
    ss::Ref<SwipeControl> swipe_script;
    ss::ObjectRef character_model;
    ss::ObjectRef chracter_placement;
    ss::ObjectRef container_cubes;
    float speed = 0.0f;
    float speed_win = 0.0f;
    float speed_left_right = 0.0f;
    float speed_animate = 0.0f;
    ss::LayerMask layer_ground;
    ss::LayerMask layer_ground_auto;
    ss::LayerMask layer_win;
    ss::LayerMask layer_dance;
    ss::vec3 direction{0.0f};
    ss::vec3 next_Position{0.0f};
    ss::vec3 pos_animation{0.0f};
    bool is_Moving = false;
    bool is_Moving_auto = false;
    bool hole_active = false;
    bool is_moving_to_hole = false;
    bool is_animate = false;
    bool is_move_return = false;
    bool in_return_pos = false;
    bool can_jump = false;
    bool in_the_end = false;
    bool is_win = false;
    bool game_stop = false;
    bool is_lose = false;
    bool is_fill = false;
    bool is_speed = false;
    float min_distance = 0.0f;
    ss::Ref<ss::AnimController> anim;
    ss::Ref<ss::AnimController> anim1;
    ss::Ref<ss::AnimController> caml;

private:
    ss::Ref<ss::RigidBody> rb;

public:
    float count_cube = 0.0f;
    std::vector<ss::ObjectRef> lis_cubes_add;
    ss::ObjectRef squareeffect;
    ss::ObjectRef scoreGoUp;

private:
    float timer = 0.0f;
    ss::vec3 start_pos{0.0f};
    ss::vec3 actual_pos{0.0f};
    bool is_tap = false;
    int32_t swipes_made = 0;  // swipes accepted since the level started (the win panel's count)
    int32_t gemscore = 0;
    int32_t scr = 0;

public:
    ss::ObjectRef celebrate;

private:
    ss::Ref<ManageUi> manageui_script;
    ss::vec3 tmp{0.0f};

public:
    std::vector<ss::ObjectRef> maze_list;
    std::vector<ss::ObjectRef> ice_list;
    int32_t coun_ice = 0;
    int32_t count_ice_in_Container = 0;
    std::vector<ss::ObjectRef> maze_ui;

private:
    int32_t count_maze = 0;
    ss::vec3 next_dir{0.0f};
    ss::vec3 hole_next_pos{0.0f};

public:
    ss::Ref<ss::ParticleEffect> particsystem;
    ss::Ref<ss::ParticleEffect> particsystem1;
    ss::ObjectRef targett;
    ss::ObjectRef boxclock;
    ss::ObjectRef boxopen;
    float scorescoins = 0.0f;

private:
    ss::vec3 velocity;
    ss::Ref<ss::VirtualCamera> firtcamera;
    ss::Ref<ss::VirtualCamera> seccamera;
    ss::Ref<ss::StateDrivenCamera> state_cam;
    ss::Handle sequence{};  // a tween sequence; nothing uses it

public:
    ss::ObjectRef pareent1;
    std::vector<ss::ObjectRef> ice;
    std::vector<ss::ObjectRef> changeIce;
    std::vector<ss::ObjectRef> changeGround;

private:
    ss::Ref<ss::MeshRenderer> meshrender;
    ss::Ref<ManageUi> mnj;
    ss::ObjectRef bientam;
    ss::Ref<ss::RigidBody> rb_ice;

public:
    std::vector<ss::ObjectRef> part;
    ss::Ref<ss::ParticleEffect> show_ice;
    ss::Ref<ss::ParticleEffect> Show_phao;
    ss::Ref<ss::ParticleEffect> Show_phao1;

private:
    int32_t dem = 0;

public:
    int32_t childs = 0;

    // Apply the selected character skin and the selected map materials to
    // this level (called once each, in this order, on the first frame). The
    // cosmetics fill these in; until then they change nothing.
    void activetedSkin();
    void listAllMaterial();

    void on_first_frame() override;
    void on_frame() override;
    void on_fixed_step() override;
    void on_trigger_enter(ss::ObjectRef other) override;

private:
    friend struct PlayerControlAccess;
    // Plans one slide along `dir` (a unit world axis, or zero); see the header block.
    void set_Direction(ss::vec3 dir);
    // End a slide: clear the flag, stop the body, snap onto next_Position.
    void reset_all();            // plain slide; also sets "active" on the model
    void reset_all_auto_move();  // automatic slide
    void reset_all_hole();       // hole: clears hole_active only
    void end_slide_common(const char* log_line);
    // The hole reached: on to its transfer point, standing again.
    void leave_hole();
    void part_counter();
    void win_level();
    // A taken swipe whose slides have not yet come to rest: the frame the
    // character stands again logs "player: standing" (tools follow it).
    bool swipe_unrested_ = false;
    // Timed routines.
    ss::Routine openbox(float timeopen);
    ss::Routine sound();
    ss::Routine show();
};

// Access to the planner and its private state, for the level tools and tests
// (the player's own per-frame loop calls set_Direction itself).
struct PlayerControlAccess {
    static void set_Direction(PlayerControl& p, ss::vec3 dir) { p.set_Direction(dir); }
    // Takes the rigid body and the mesh renderer of the player's own object,
    // as the player's first frame does.
    static void wire_body(PlayerControl& p);
    static ss::vec3& next_dir(PlayerControl& p) { return p.next_dir; }
    static ss::vec3 hole_next_pos(const PlayerControl& p) { return p.hole_next_pos; }
    static ss::vec3 velocity_field(const PlayerControl& p) { return p.velocity; }
    static int32_t dem(const PlayerControl& p) { return p.dem; }
    static ss::Ref<ss::RigidBody>& rb(PlayerControl& p) { return p.rb; }
    static ss::Ref<ss::MeshRenderer>& meshrender(PlayerControl& p) { return p.meshrender; }
    static ss::Ref<ManageUi> mnj(const PlayerControl& p) { return p.mnj; }
};

void register_player_control(ss::Registry& r);

}  // namespace game
