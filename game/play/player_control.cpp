/*
 * Turns a direction into one planned slide. set_Direction casts a ray from slide_ray_origin, reads
 * the follow-up direction from the piece it met, gets the end point from slide_target and drops
 * the plan if slide_too_short refuses it. Otherwise it raises the movement flags that the
 * per-frame and fixed-step hooks act on. The small geometry functions hold no state, so tools can
 * repeat the same arithmetic, and the registration at the end exposes the component's public
 * fields by name.
 */
#include "game/play/player_control.h"

#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/pieces.h"
#include "game/play/swipe_control.h"
#include "game/screens/ingame_screens.h"

namespace game {

namespace {

using namespace board_dir;

// A missing physics service becomes an exception here, so the planner can use the result as a
// reference without testing it.
ss::PhysicsWorld& physics_of(ss::Engine& e) {
    auto* w = e.service<ss::PhysicsWorld>();
    if (!w) throw ss::MissingReference("no physics world is running");
    return *w;
}

// Auto-move pieces are not in this set, so a slide towards one ends 3 units before it, as at a
// wall.
bool is_piece_tag(const std::string& t) { return t == tags::stop || t == tags::change_dir || t == tags::hole; }

}  // namespace

// The extent is half the box's height, so centre minus extent is its bottom: with centre 2 and
// extent 1.5 the bottom is 0.5 and the ray starts at height 1.5. x and z come from the position,
// not from the bounds.
ss::vec3 slide_ray_origin(ss::vec3 pos, const ss::Bounds& b) { return {pos.x, b.centre.y - b.extent.y + 1.0f, pos.z}; }

ss::vec3 slide_target(ss::vec3 from, ss::vec3 dir, const ss::RayHit& hit) {
    const bool on_piece = is_piece_tag(hit.object.tag());
    ss::vec3 target = on_piece ? hit.object.position() : hit.point;
    // Keeping the start height makes the slide level, so the distance tested later is purely
    // horizontal.
    target.y = from.y;
    // The comparison is exact, so only the four board constants get the gap. Sliding forward from
    // z = 0 to a hit at z = 10 gives a target at z = 7; a hit at z = 2 gives z = -1, which is
    // behind the player.
    if (!on_piece && (dir == kForward || dir == kBack || dir == kRight || dir == kLeft)) target -= dir * 3.0f;
    return target;
}

// The sign of the projection onto `dir` decides. A target equal to `from` gives zero and does not
// count as behind; the distance test refuses that one.
bool slide_target_behind(ss::vec3 from, ss::vec3 target, ss::vec3 dir) { return glm::dot(target - from, dir) < 0.0f; }

// Distance alone would accept a target 2 units behind the player, hence the second test. Written
// as "not greater than 1", the first one refuses exactly 1 unit and also a NaN distance.
bool slide_too_short(ss::vec3 from, ss::vec3 target, ss::vec3 dir) {
    return !(glm::distance(from, target) > 1.0f) || slide_target_behind(from, target, dir);
}

// Planning a non-zero direction reads the mesh bounds, and the finish run needs the body, so this
// must come before such a call when the first frame has not run.
void PlayerControlAccess::wire_body(PlayerControl& p) {
    p.rb = p.get<ss::RigidBody>();
    p.meshrender = p.get<ss::MeshRenderer>();
}

void PlayerControl::set_Direction(ss::vec3 dir) {
    // A zero direction can come from a chain of automatic slides that met no
    // piece prescribing one: there is nothing to look along.
    if (dir == ss::vec3(0.0f)) {
        direction = dir;
        return;
    }

    ss::ObjectRef self = object();
    const ss::vec3 pos = self.position();
    const ss::vec3 origin = slide_ray_origin(pos, meshrender->bounds());

    direction = dir;
    // The object's own rotation is the base for the model's facing, so turns do not add up from
    // one slide to the next.
    const ss::quat q0 = self.rotation();

    ss::PhysicsWorld& world = physics_of(engine());
    ss::RayHit hit;
    if (!world.raycast(origin, dir, layer_ground, hit)) {
        // Nothing on the ground layers: the finish area may lie that way.
        ss::RayHit win;
        // The finish layers are tried only after the ground layers gave nothing, so any ground hit
        // takes precedence. If both miss, `direction` has changed but no movement starts.
        if (!world.raycast(origin, dir, layer_win, win)) return;
        const ss::vec3 v = rb->velocity();
        // The finish run is driven by velocity and raises no movement flag. It goes along z
        // whatever `dir` was, and keeps the x and y speeds.
        rb->set_velocity(ss::vec3(v.x, v.y, speed_win));
        character_model.set_local_rotation(q0);
        return;
    }

    ss::ObjectRef h = hit.object;
    const std::string& t = h.tag();
    if (t == tags::auto_move) {
        switch (h.get<type_collider>()->type) {
        case type_of_collider::forward: next_dir = kForward; spdlog::debug("foward"); break;
        case type_of_collider::back: next_dir = kBack; spdlog::debug("back"); break;
        case type_of_collider::right: next_dir = kRight; spdlog::debug("right"); break;
        case type_of_collider::left: next_dir = kLeft; spdlog::debug("left"); break;
        default: break;  // out of range: keeps the previous follow-up direction
        }
    }

    // A corner entered on a side it does not join turns nothing: the slide
    // stops on it like on a stop tile, so what follows never depends on a
    // direction left over from an earlier piece.
    bool turned = false;
    if (t == tags::change_dir) {
        const ss::vec3 before = next_dir;
        // Zero is no board direction, so it can stand for "no exit found" until the switch has
        // chosen one.
        next_dir = ss::vec3(0.0f);
        switch (h.get<Change_direction>()->type) {
        case direction_type::forward: next_dir = kForward; spdlog::debug("fw"); break;
        case direction_type::back: next_dir = kBack; spdlog::debug("back1"); break;
        case direction_type::right: next_dir = kRight; spdlog::debug("right1"); break;
        case direction_type::left: next_dir = kLeft; spdlog::debug("lf"); break;
        case direction_type::forward_left:
            // Sliding back means entering from the +z side, so the exit is the other joined side,
            // -x. Sliding right enters from -x and leaves towards +z. The other corners follow the
            // same pattern.
            if (dir == kBack) next_dir = kLeft;
            else if (dir == kRight) next_dir = kForward;
            break;
        case direction_type::back_left:
            if (dir == kForward) next_dir = kLeft;
            else if (dir == kRight) next_dir = kBack;
            break;
        case direction_type::forward_right:
            if (dir == kBack) next_dir = kRight;
            else if (dir == kLeft) next_dir = kForward;
            break;
        case direction_type::back_right:
            if (dir == kLeft) next_dir = kBack;
            else if (dir == kForward) next_dir = kRight;
            break;
        default: break;
        }
        turned = next_dir != ss::vec3(0.0f);
        // A corner that turned nothing, or a type outside the enumeration, leaves the earlier
        // follow-up direction as it was.
        if (!turned) next_dir = before;
    }

    next_Position = slide_target(pos, dir, hit);

    ss::quat q = q0;
    // The angles are degrees about y, with 0 facing +z and 90 facing +x. A direction that is not a
    // board constant keeps the base rotation.
    if (dir == kForward) q = q0 * ss::quat_about_y(0.0f);
    else if (dir == kBack) q = q0 * ss::quat_about_y(180.0f);
    else if (dir == kRight) q = q0 * ss::quat_about_y(90.0f);
    else if (dir == kLeft) q = q0 * ss::quat_about_y(-90.0f);

    // This test comes before any flag is set and before the model turns, so a refused slide leaves
    // both alone. `direction` and a `next_dir` taken from the piece stay changed.
    if (slide_too_short(pos, next_Position, dir)) {
        next_Position = ss::vec3(0.0f);
        return;
    }

    // The slide itself still ends on the hole, through `next_Position`; the transfer point is read
    // now and kept apart for the move that follows.
    if (t == tags::hole) {
        hole_active = true;
        is_moving_to_hole = true;
        hole_next_pos = h.get<Hole>()->pos_transfert.position();
    } else if (t == tags::auto_move || turned) {
        // Only a corner that really turned counts as automatic. One that did not falls through to
        // a plain slide, so the character rests on it.
        is_Moving_auto = true;
    } else {
        is_Moving = true;
    }

    character_model.set_local_rotation(q);
}

// The strings are the lookup names for the fields and must stay in step with the data that uses
// them, odd spellings included. Private working state such as `next_dir` and the body is left out.
void register_player_control(ss::Registry& r) {
    r.add<PlayerControl>("PlayerControl")
        .field("swipe_script", &PlayerControl::swipe_script)
        .field("character_model", &PlayerControl::character_model)
        .field("chracter_placement", &PlayerControl::chracter_placement)
        .field("container_cubes", &PlayerControl::container_cubes)
        .field("speed", &PlayerControl::speed)
        .field("speed_win", &PlayerControl::speed_win)
        .field("speed_left_right", &PlayerControl::speed_left_right)
        .field("speed_animate", &PlayerControl::speed_animate)
        .field("layer_ground", &PlayerControl::layer_ground)
        .field("layer_ground_auto", &PlayerControl::layer_ground_auto)
        .field("layer_win", &PlayerControl::layer_win)
        .field("layer_dance", &PlayerControl::layer_dance)
        .field("direction", &PlayerControl::direction)
        .field("next_Position", &PlayerControl::next_Position)
        .field("pos_animation", &PlayerControl::pos_animation)
        .field("is_Moving", &PlayerControl::is_Moving)
        .field("is_Moving_auto", &PlayerControl::is_Moving_auto)
        .field("hole_active", &PlayerControl::hole_active)
        .field("is_moving_to_hole", &PlayerControl::is_moving_to_hole)
        .field("is_animate", &PlayerControl::is_animate)
        .field("is_move_return", &PlayerControl::is_move_return)
        .field("in_return_pos", &PlayerControl::in_return_pos)
        .field("can_jump", &PlayerControl::can_jump)
        .field("in_the_end", &PlayerControl::in_the_end)
        .field("is_win", &PlayerControl::is_win)
        .field("game_stop", &PlayerControl::game_stop)
        .field("is_lose", &PlayerControl::is_lose)
        .field("is_fill", &PlayerControl::is_fill)
        .field("is_speed", &PlayerControl::is_speed)
        .field("min_distance", &PlayerControl::min_distance)
        .field("anim", &PlayerControl::anim)
        .field("anim1", &PlayerControl::anim1)
        .field("caml", &PlayerControl::caml)
        .field("count_cube", &PlayerControl::count_cube)
        .field("lis_cubes_add", &PlayerControl::lis_cubes_add)
        .field("squareeffect", &PlayerControl::squareeffect)
        .field("scoreGoUp", &PlayerControl::scoreGoUp)
        .field("celebrate", &PlayerControl::celebrate)
        .field("maze_list", &PlayerControl::maze_list)
        .field("ice_list", &PlayerControl::ice_list)
        .field("coun_ice", &PlayerControl::coun_ice)
        .field("count_ice_in_Container", &PlayerControl::count_ice_in_Container)
        .field("maze_ui", &PlayerControl::maze_ui)
        .field("particsystem", &PlayerControl::particsystem)
        .field("particsystem1", &PlayerControl::particsystem1)
        .field("targett", &PlayerControl::targett)
        .field("boxclock", &PlayerControl::boxclock)
        .field("boxopen", &PlayerControl::boxopen)
        .field("scorescoins", &PlayerControl::scorescoins)
        .field("pareent1", &PlayerControl::pareent1)
        .field("ice", &PlayerControl::ice)
        .field("changeIce", &PlayerControl::changeIce)
        .field("changeGround", &PlayerControl::changeGround)
        .field("part", &PlayerControl::part)
        .field("show_ice", &PlayerControl::show_ice)
        .field("Show_phao", &PlayerControl::Show_phao)
        .field("Show_phao1", &PlayerControl::Show_phao1)
        .field("childs", &PlayerControl::childs);
}

}  // namespace game
