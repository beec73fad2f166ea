/*
 * Asks the game's own slide code what one swipe would do and puts the answer into words.
 * plan_slide sets the live player at the start, calls set_Direction once and copies the resulting
 * fields into a SlidePlan; it runs no frames, so flags and target are those of a slide about to
 * begin. If neither a flag nor the velocity shows a start, a ray cast of its own finds the reason.
 * plan_text and plan_json work from that copy, with cell_of naming the grid cell of a position.
 */
#include "game/levels/level_plan.h"

#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/levels/level_compiler.h"
#include "game/play/player_control.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>

namespace game {

namespace {

std::string lower(std::string_view s) {
    std::string out;
    // tolower needs a value that fits an unsigned char; a plain char above 127 can be negative,
    // which is undefined behaviour, hence the cast.
    for (char c : s) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A float in the shortest text that reads back as the same float; no "-0".
std::string num(float v) {
    if (v == 0.0f) v = 0.0f;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The double nearest to that text, so that JSON (which writes doubles)
// prints 0.2 for the float 0.2f.
double jnum(float v) {
    const std::string t = num(v);
    double d = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

std::string vec(ss::vec3 v) { return std::string("(").append(num(v.x)).append(", ").append(num(v.y)).append(", ").append(num(v.z)).append(")"); }

// The grid cell whose centre is at v (x, z), if there is one.
std::optional<level::GridPos> cell_of(const level::LevelFile* lv, ss::vec3 v) {
    if (!lv) return std::nullopt;
    // Rows count down the file while z grows upward, so the last row lies at z = 0: with a height
    // of 10, z = 2 * kCell gives row 9 - 2 = 7.
    const float c = v.x / level::kCell, r = float(lv->height - 1) - v.z / level::kCell;
    const float rc = std::round(c), rr = std::round(r);
    // The tolerance is in cells, not world units. It absorbs float error but turns away a point
    // between two centres, such as column 2.5.
    if (std::fabs(c - rc) > 1e-4f || std::fabs(r - rr) > 1e-4f) return std::nullopt;
    if (!lv->inside(int(rc), int(rr))) return std::nullopt;
    return level::GridPos{int(rc), int(rr)};
}

std::string cell_text(const level::LevelFile* lv, ss::vec3 v) {
    auto c = cell_of(lv, v);
    if (!c) return "";
    return "  (grid line " + std::to_string(lv->first_grid_line + c->row) + ", column " + std::to_string(c->col + 1) + ")";
}

nlohmann::json jvec(ss::vec3 v) { return nlohmann::json::array({jnum(v.x), jnum(v.y), jnum(v.z)}); }

}  // namespace

// Directions lie in the ground plane: left and right along x, up and down along z. Any other word
// gives no value, which parse_swipes reports as a bad token.
std::optional<ss::vec3> swipe_direction(std::string_view s) {
    const std::string l = lower(s);
    if (l == "l" || l == "left") return ss::vec3(-1.0f, 0.0f, 0.0f);
    if (l == "r" || l == "right") return ss::vec3(1.0f, 0.0f, 0.0f);
    if (l == "u" || l == "up") return ss::vec3(0.0f, 0.0f, 1.0f);
    if (l == "d" || l == "down") return ss::vec3(0.0f, 0.0f, -1.0f);
    return std::nullopt;
}

std::string object_path(ss::ObjectRef o) {
    std::string path = o.name();
    for (ss::ObjectRef p = o.parent(); !p.empty(); p = p.parent()) path = p.name() + "/" + path;
    return path;
}

std::vector<std::string> player_problems(PlayerControl& pc) {
    std::vector<std::string> out;
    ss::ObjectRef self = pc.object();
    if (self.get<ss::RigidBody>().empty())
        out.emplace_back("has no RigidBody on its own object (the finish run-off sets its velocity)");
    if (self.get<ss::MeshRenderer>().empty())
        out.emplace_back("has no MeshRenderer on its own object (its bounds set the height of the slide ray)");
    if (!pc.character_model.alive())
        out.emplace_back("has no character_model (the object the slide turns to face its direction)");
    return out;
}

SlidePlan plan_slide(PlayerControl& pc, ss::vec3 dir, const PlanStart& start) {
    if (PlayerControlAccess::rb(pc).empty() || PlayerControlAccess::meshrender(pc).empty())
        PlayerControlAccess::wire_body(pc);
    SlidePlan p;
    ss::ObjectRef self = pc.object();
    // The move comes before p.from is read, so the plan records the spot the planner really starts
    // from.
    if (start.from) self.set_position(*start.from);
    if (start.next_dir) PlayerControlAccess::next_dir(pc) = *start.next_dir;
    p.from = self.position();
    p.dir = dir;
    // Kept from before the call because a run-off is recognised by its changed velocity, not by a
    // movement flag.
    const ss::vec3 v0 = PlayerControlAccess::rb(pc)->velocity();

    PlayerControlAccess::set_Direction(pc, dir);

    p.direction = pc.direction;
    p.target = pc.next_Position;
    p.is_Moving = pc.is_Moving;
    p.is_Moving_auto = pc.is_Moving_auto;
    p.hole_active = pc.hole_active;
    p.is_moving_to_hole = pc.is_moving_to_hole;
    p.next_dir = PlayerControlAccess::next_dir(pc);
    p.hole_next_pos = PlayerControlAccess::hole_next_pos(pc);
    p.facing = ss::euler_from_quat(pc.character_model.local_rotation()).y;
    p.velocity = PlayerControlAccess::rb(pc)->velocity();

    // With several flags set the first test wins: hole, then auto, then plain slide. The velocity
    // counts only when all three are clear: (0, 0, 0) before and (0, 0, 5) after gives "run-off".
    if (p.hole_active) p.outcome = "hole";
    else if (p.is_Moving_auto) p.outcome = "auto";
    else if (p.is_Moving) p.outcome = "slide";
    else if (p.velocity != v0) p.outcome = "run-off";
    else {
        // Nothing started: ask the planner's own ray what it met, to tell
        // "too close" from "nothing that way", and a target that would lie
        // behind the player (an obstacle closer than the 3-unit approach).
        p.outcome = "nothing";
        ss::RayHit hit;
        auto* w = pc.engine().service<ss::PhysicsWorld>();
        if (w && dir != ss::vec3(0.0f)) {
            const ss::vec3 origin = slide_ray_origin(p.from, PlayerControlAccess::meshrender(pc)->bounds());
            // A hit means there is ground that way but no slide came of it, so the target's side
            // of the player picks the wording. Without a hit the outcome stays "nothing".
            if (w->raycast(origin, dir, pc.layer_ground, hit))
                p.outcome = slide_target_behind(p.from, slide_target(p.from, dir, hit), dir) ? "target behind the player" : "too short";
        }
    }
    return p;
}

std::string plan_text(const SlidePlan& p, const level::LevelFile* lv) {
    std::string flag = p.hole_active ? "hole_active, is_moving_to_hole"
                       : p.is_Moving_auto ? "is_Moving_auto"
                       : p.is_Moving ? "is_Moving"
                                     : "none";
    std::string s;
    s += "from:          " + vec(p.from) + cell_text(lv, p.from) + "\n";
    s += "swipe:         " + vec(p.dir) + "\n";
    s += "direction:     " + vec(p.direction) + "\n";
    s += "outcome:       " + p.outcome + "\n";
    // next_Position is copied whatever the outcome, so its cell is shown only when a flag says
    // that a movement has begun.
    const bool moving = p.is_Moving || p.is_Moving_auto || p.hole_active;
    s += "target:        " + vec(p.target) + (moving ? cell_text(lv, p.target) : "") + "\n";
    s += "movement flag: " + flag + "\n";
    s += "next_dir:      " + vec(p.next_dir) + "\n";
    s += "hole_next_pos: " + vec(p.hole_next_pos) + (p.hole_active ? cell_text(lv, p.hole_next_pos) : "") + "\n";
    s += "facing:        " + num(p.facing) + "\n";
    s += "velocity:      " + vec(p.velocity) + "\n";
    return s;
}

std::string plan_json(const SlidePlan& p, const level::LevelFile* lv) {
    nlohmann::json j;
    j["from"] = jvec(p.from);
    j["swipe"] = jvec(p.dir);
    j["direction"] = jvec(p.direction);
    j["outcome"] = p.outcome;
    j["target"] = jvec(p.target);
    // cell_of yields nothing for a null level, so lv can be dereferenced below. When no cell
    // applies, the key is left out rather than set to null.
    if (auto c = cell_of(lv, p.target); c && (p.is_Moving || p.is_Moving_auto || p.hole_active))
        j["target_cell"] = {{"line", lv->first_grid_line + c->row}, {"col", c->col + 1}};
    j["is_Moving"] = p.is_Moving;
    j["is_Moving_auto"] = p.is_Moving_auto;
    j["hole_active"] = p.hole_active;
    j["is_moving_to_hole"] = p.is_moving_to_hole;
    j["next_dir"] = jvec(p.next_dir);
    j["hole_next_pos"] = jvec(p.hole_next_pos);
    j["facing"] = jnum(p.facing);
    j["velocity"] = jvec(p.velocity);
    return j.dump();
}

}  // namespace game
