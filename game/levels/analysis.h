// Design analysis of a level: the measures a puzzle designer judges a level
// by, computed over the whole graph of reachable states of the solver's
// model (solver.h), never by sampling.
//
//   game::level::ParseResult r = game::level::parse_level(text);
//   game::solve::DesignOptions opt;
//   opt.newest = {"bumper >"};          // the piece kinds this level introduces
//   game::solve::Design d = game::solve::analyse_design(r.level, opt);
//   if (d.verdict == game::solve::Verdict::winnable) ... d.par, d.random_win ...
//
// The measures:
//   - par and states: the shortest win, and the distinct situations a player
//     can reach (cell, stack and the cubes, gaps and ice used up);
//   - forced share: the steps of the par path at which only one swipe is
//     sensible (it moves the character, does not lose at once and does not
//     go straight back to where the step before stood), over par;
//   - random win: the exact probability that a player who swipes at random,
//     each time uniformly among the swipes that move the character, wins
//     within `random_swipes` swipes (a stuck player loses);
//   - losing swipes (a swipe from a reachable state that loses, runs onto
//     the road for ever or loops endlessly), dead ends (reachable states
//     from which no win is left), and the first swipes from the start that
//     lose at once or lead only into dead ends;
//   - pieces: every cube, clearing cube, gap, stop, turn, bumper, hole,
//     transfer point and ice piece, whether some reachable swipe touches it,
//     and for turns, bumpers and holes whether it acts (turns the
//     character, pushes it somewhere, takes it through);
//   - newest kinds: for each kind in `newest`, the level with that kind's
//     function removed (turns, bumpers, holes become walls, stops and gaps
//     floor, clearing cubes plain cubes, ice melted from the start) is
//     solved again; the kind is needed when that level is unwinnable or its
//     par is 3 or more above the level's (for gaps and ice, which make a
//     level harder rather than easier: 2 or more below it);
//   - rewards: the most cubes any win carries onto the road, the highest
//     coin factor any win pays against the highest drawn, whether some win
//     (and the par win) passes the box and the dance stage, and the fewest
//     cubes any win collects;
//   - longest chain: the most slides one swipe makes (automatic ones count);
//   - hidden-state ambiguity: pairs of states that look the same (same cell,
//     stack and pieces used) but differ in the planner's remembered
//     follow-up direction, and give different results for the same swipe.
//
// The API is stable: fields are only ever added.
#pragma once

#include "game/levels/level_file.h"
#include "game/levels/solver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace game::solve {

struct DesignOptions {
    size_t max_states = 2'000'000;    // reachable states explored before giving up (verdict too_large)
    int random_swipes = 20;           // horizon of the random player
    std::vector<std::string> newest;  // piece kinds (piece_kinds() names) whose need is tested
};

struct PieceReport {
    level::GridPos cell;
    std::string kind;     // piece_kinds() name: "cubes", "bridge gap", "corner J", "bumper >", "stop", "ice" ...
    bool touched = false; // some reachable swipe meets it
    bool acts = false;    // turns, bumpers, holes: it changes a slide in some reachable state (others: = touched)
};

struct KindNeed {
    std::string kind;
    bool applies = false;   // the kind has a function in play that can be removed
    bool needed = false;
    int par_without = -1;   // par of the level without the kind's function (-1 unwinnable, -2 too large)
};

struct Design {
    Verdict verdict = Verdict::unwinnable;
    std::string message;       // why it could not be analysed (too_large)
    int par = 0;
    std::string swipes;        // the par win, letters
    size_t states = 0;         // reachable states
    int forced_steps = 0;      // par steps with one sensible swipe
    double forced_share = 0.0; // forced_steps / par
    double random_win = 0.0;   // probability in [0, 1]
    size_t losing_swipes = 0;
    size_t dead_ends = 0;
    std::string first_losing;  // letters of the first swipes that lose, in L R U D order
    std::vector<PieceReport> pieces;
    int untouched = 0;         // pieces that no reachable swipe touches
    int idle = 0;              // turns, bumpers and holes that never act
    std::vector<KindNeed> newest;
    int road_cubes = -1;       // most cubes any win carries onto the road (-1: no win by the road)
    float top_factor = 0.0f;   // highest coin factor drawn
    float best_factor = 0.0f;  // highest factor a win pays
    float par_factor = 0.0f;   // factor the par win pays
    bool has_box = false, box_reached = false, par_box = false;
    bool has_dance = false, dance_reached = false, par_dance = false;
    int min_cubes = -1;        // fewest cubes any win collects
    int longest_chain = 0;     // most slides of one swipe
    size_t ambiguities = 0;    // (look-alike state pair, swipe) with different results
    std::string ambiguity;     // one of them, in words
    double ms = 0.0;           // time the analysis took

    bool top_reachable() const { return top_factor <= 0.0f || best_factor >= top_factor; }
};

// Never throws on a parsed level (ParseResult::ok).
Design analyse_design(const level::LevelFile& lv, const DesignOptions& opt = {});

// The level with the function of one piece kind removed, as analyse_design
// tests it; `applies` is false when the kind has no function in play.
level::LevelFile without_kind(const level::LevelFile& lv, const std::string& kind, bool& applies);

// The kind of the piece in one cell (piece_kinds() name), or "" for floor,
// walls, the start and road pieces.
std::string kind_at(const level::LevelFile& lv, int col, int row);

}  // namespace game::solve
