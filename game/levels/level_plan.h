// Planning one slide of a placed level, for `slidestack plan` and tests:
// what a swipe from where the player stands will do.
#pragma once

#include "engine/core/engine.h"
#include "game/levels/level_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class PlayerControl;

struct SlidePlan {
    // "slide" (plain slide), "auto" (automatic slide), "hole", "too short"
    // (the target would lie within 1 unit: nothing starts), "target behind
    // the player" (an obstacle closer than 3 units: nothing starts),
    // "run-off" (the finish run-off), "nothing" (no ground, no finish area
    // that way).
    std::string outcome;
    ss::vec3 from{0.0f};           // the player's position before planning
    ss::vec3 dir{0.0f};            // the direction planned along
    ss::vec3 direction{0.0f};      // PlayerControl::direction afterwards
    ss::vec3 target{0.0f};         // next_Position
    bool is_Moving = false, is_Moving_auto = false, hole_active = false, is_moving_to_hole = false;
    ss::vec3 next_dir{0.0f};
    ss::vec3 hole_next_pos{0.0f};
    float facing = 0.0f;           // degrees about +y of the character model's local rotation
    ss::vec3 velocity{0.0f};       // of the player's rigid body afterwards
};

// "L", "R", "U", "D" (any case, or left/right/up/down) as a slide direction.
std::optional<ss::vec3> swipe_direction(std::string_view s);

// Where a plan starts, to follow a chain of slides step by step: the
// target of the plan before (`from`) and the follow-up direction it left
// (`next_dir`, kept by the planner when the piece it meets prescribes none).
struct PlanStart {
    std::optional<ss::vec3> from;      // the player is moved here first
    std::optional<ss::vec3> next_dir;  // PlayerControl's next_dir before planning
};

// Wires the player's body (rigid body, mesh) if needed and runs its planner
// once along `dir`, leaving the player's state as the planner left it.
// Call player_problems first: a player that lacks its parts throws.
SlidePlan plan_slide(PlayerControl& pc, ss::vec3 dir, const PlanStart& start = {});

// What the player's object lacks for planning and play, one sentence each
// (its own RigidBody and MeshRenderer, a character_model); empty when complete.
std::vector<std::string> player_problems(PlayerControl& pc);
// "Root/Child/Player": the player object's path, for messages.
std::string object_path(ss::ObjectRef o);

// The plan as readable lines, or as one JSON object. With a level, targets
// that sit on a cell centre are also given as grid cells (line:col of the
// file). Numbers are written in the shortest form that reads back as the
// same float (0.2, not 0.20000000298023224).
std::string plan_text(const SlidePlan& p, const level::LevelFile* lv = nullptr);
std::string plan_json(const SlidePlan& p, const level::LevelFile* lv = nullptr);

}  // namespace game
