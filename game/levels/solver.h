// The level solver: the shortest winning swipe sequence of a level file, and
// what a level designer needs to know about its state space.
//
// The search runs on an abstract model of the compiled level (level_compiler.h)
// instead of the engine: the character stands on cell centres, and one swipe
// is the slide the planner would start (the first solid piece along the swipe
// ends it: on a stop, turn or hole cell, else on the cell before), followed by
// the automatic slides of bumpers and turns, with the contacts of every cell
// passed on the way, in order:
//   - a cube ('0' '1' '2') joins the stack;
//   - a bridge gap '=' takes a cube, or loses the level on an empty stack;
//   - a last gap '-' takes a cube and wins when that was the last one; met
//     with an empty stack it wins at once;
//   - a hole sends the character to its transfer point, where it stands;
//   - ice stops a slide like a wall; while a clearing cube is on the stack,
//     the ice beside every cell passed melts (docs/levels.md, Ice);
//   - a corner entered on a side it does not join stops the slide on it;
//   - coin markers set the coins; the box and the dance stage decide nothing.
// A swipe that finds no solid piece but sees the finish road runs the
// character off forward (+z, whatever the swipe) through every cell of its
// column; a run that ends with no win never ends at all (it runs past the
// road), which the model reports as a "road trap".
// A state is the character's cell, the planner's follow-up direction, the
// stack (and which of its cubes are clearing cubes) and which cubes, gaps and
// ice are used up; the part counter decides nothing and is left out.
// The design measures of a level are in analysis.h.
#pragma once

#include "game/levels/level_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game::solve {

// The swipes as letters: 'L' (-x), 'R' (+x), 'U' (+z, up the grid), 'D' (-z).
inline constexpr std::string_view kSwipes = "LRUD";

// How a sequence of swipes left the level.
enum class Result { playing, won, lost, road_trap, endless };
const char* result_name(Result r);  // "playing", "won", "lost", "road trap", "endless chain"
// Swipe letters with a space between each two, as `slidestack play --swipes` takes
// them and as they are printed: "LUUR" gives "L U U R".
std::string spaced(const std::string& swipes);

struct Replay {
    Result result = Result::playing;
    int swipes_used = 0;        // swipes applied before the level ended (all of them when still playing)
    level::GridPos cell;        // where the character stands (or was when the level ended)
    int stack = 0;              // cubes on the stack
    int cubes = 0;              // cubes collected
    int gaps = 0;               // bridge and last gaps filled
    float coins = 0.0f;         // the level's coins: factor x 50 of the last coin marker passed
    int slides = 0;             // slides made, automatic ones included
};

// Plays `swipes` (letters L R U D, any case; spaces and commas between them
// are ignored) on the model from the level's start. Stops at the first swipe
// that ends the level. Throws std::invalid_argument on any other character.
Replay replay(const level::LevelFile& lv, const std::string& swipes);

struct SolveOptions {
    size_t max_states = 2'000'000;  // distinct states the search may visit before giving up
};

enum class Verdict { winnable, unwinnable, too_large };

struct Solution {
    Verdict verdict = Verdict::unwinnable;
    std::string swipes;    // the shortest win, e.g. "LUUR" (empty unless winnable)
    size_t states = 0;     // distinct states visited
    std::string message;   // why the level could not be searched (too_large)
    int par() const { return int(swipes.size()); }
};

// Breadth-first search for the shortest winning swipe sequence. The level
// must have parsed without errors. Never throws on a valid level.
Solution solve(const level::LevelFile& lv, const SolveOptions& opt = {});

// Every reachable state, for the level's designer and the shipped-level tests.
struct Analysis {
    Solution solution;
    size_t states = 0;        // reachable standing states (the start included)
    size_t dead_ends = 0;     // reachable states from which no win can be reached
    size_t losses = 0;        // swipes from reachable states that lose the level
    size_t road_traps = 0;    // swipes that run onto the road and never win
    size_t endless = 0;       // swipes whose automatic slides loop for ever
    int unreachable_cubes = 0;  // cubes that no sequence of swipes ever collects
    std::string one_swipe;    // a letter whose repetition alone wins, else empty
    std::string trap_path;    // the shortest swipes into a road trap or endless loop, if any
};
Analysis analyse(const level::LevelFile& lv, const SolveOptions& opt = {});

// One slide as the model plans it from a cell, without contacts or the
// automatic slides after it: what the tests hold against the game's planner.
struct LegPlan {
    std::string outcome;    // "slide", "auto", "hole", "run-off", or "none" (too short, or nothing that way)
    level::GridPos target;  // where a slide, automatic slide or hole slide ends
    char next_dir = 0;      // the follow-up direction afterwards: 'L' 'R' 'U' 'D', or 0 before any was set
};
LegPlan plan_leg(const level::LevelFile& lv, level::GridPos from, char swipe, char next_dir = 0);

// The piece kinds a level uses, by readable name ("stop", "corner turn J",
// "bumper >", "hole and transfer point", "ice", "clearing object", "bridge gap", "part 1",
// "coin x3", "last gap", "box", "dance stage" ...), in a fixed order.
std::vector<std::string> piece_kinds(const level::LevelFile& lv);

}  // namespace game::solve
