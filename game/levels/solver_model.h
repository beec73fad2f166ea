// The solver's model of a compiled level, shared by the search (solver.cpp),
// the design analysis (analysis.cpp) and the generator (generator.cpp).
// Internal to game/levels: the public views are solver.h and analysis.h.
//
// A state is what a player sees after a swipe: the character's cell, the
// stack (how many cubes, and which of them are clearing cubes), which
// cubes, gaps and ice pieces are used up; plus the planner's follow-up
// direction, which the rules never read before a new piece sets it (the
// analysis proves it: see hidden-state ambiguity).
#pragma once

#include "game/levels/level_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace game::solve {

// Directions: 0 none (the planner's follow-up direction before any bumper or
// turn set one), then the four swipes in kSwipes order.
enum Dir : uint8_t { kNone = 0, kLeft = 1, kRight = 2, kUp = 3, kDown = 4 };
inline constexpr int kDCol[5] = {0, -1, 1, 0, 0};
inline constexpr int kDRow[5] = {0, 0, 0, -1, 1};

// Follow-up direction of a turn (direction_type) entered along `in`; kNone:
// the corner is entered on a side it does not join, and the slide stops on it.
Dir turn_out(int type, Dir in);
// Push direction of a bumper (type_of_collider).
Dir auto_out(int type);

bool is_solid(level::Cell k);  // ends a slide (ice only while it stands)
bool is_finish(level::Cell k);

inline constexpr int kMaxUsable = 128;  // cubes, gaps and ice pieces a state can track

struct State {
    uint64_t used[2] = {0, 0};  // bit i: usable piece i collected, filled or melted
    uint64_t charms = 0;        // bit k: cube k of the stack (0 the first collected) is a clearing cube
    uint16_t pos = 0;           // cell index, row-major
    uint8_t next_dir = kNone;
    uint8_t stack = 0;
    bool test(int i) const { return (used[i >> 6] >> (i & 63)) & 1u; }
    void set(int i) { used[i >> 6] |= uint64_t(1) << (i & 63); }
    bool carries_charm() const { return stack > 0 && (charms & ((stack >= 64 ? ~uint64_t(0) : (uint64_t(1) << stack) - 1))) != 0; }
    // Everything but the follow-up direction: what the player sees.
    bool same_view(const State& b) const {
        return used[0] == b.used[0] && used[1] == b.used[1] && charms == b.charms && pos == b.pos && stack == b.stack;
    }
    friend bool operator==(const State& a, const State& b) { return a.same_view(b) && a.next_dir == b.next_dir; }
};

struct StateHash {
    size_t operator()(const State& s) const;
};
struct ViewHash {  // ignores the follow-up direction
    size_t operator()(const State& s) const;
};
struct ViewEq {
    bool operator()(const State& a, const State& b) const { return a.same_view(b); }
};

enum class StepResult : uint8_t { playing, won, lost, road_trap, endless };

// What one swipe did, for the analysis: the pieces it touched and acted on.
struct StepTrace {
    std::vector<int> touched;  // cells whose piece the swipe met (passed, stopped on, pushed by, melted)
    std::vector<int> acted;    // turns that turned, bumpers that pushed, holes that took the character
};

struct Step {
    StepResult result = StepResult::playing;
    State next;
    float coins = -1.0f;    // coins set by a marker passed during the swipe (-1: none)
    int slides = 0;         // legs of the swipe, automatic ones included
    int road_stack = -1;    // cubes on the stack when the run-off began (-1: no run-off)
    bool box = false;       // the run passed the box
    bool dance = false;     // the run passed the dance stage
};

class Model {
public:
    explicit Model(const level::LevelFile& lv);

    const level::LevelFile& level() const { return lv_; }
    int usable_count() const { return count_; }
    int usable_of(int cell) const { return usable_[size_t(cell)]; }
    State start() const;
    level::GridPos cell_of(int pos) const { return {pos % lv_.width, pos / lv_.width}; }
    int index(int col, int row) const { return row * lv_.width + col; }
    // Cubes collected in a state.
    int cubes_collected(const State& s) const;

    // One accepted swipe from a standing state: the planned slide, the
    // automatic slides that follow, and every contact on the way.
    Step swipe(const State& from, Dir d, StepTrace* trace = nullptr) const;

    enum class LegKind { none, plain, automatic, hole, run_off };
    struct Leg {
        LegKind kind = LegKind::none;
        int target = -1;
        int hit = -1;  // the solid piece's cell that ended the slide (-1 for a run-off)
    };
    // The planner along `d` from cell `pos`: the first solid piece ends the
    // slide; with none, the finish road seen that way starts the run-off.
    Leg plan(const State& s, int pos, Dir d, uint8_t& next_dir) const;

private:
    StepResult contact(State& s, int cell, Step& st) const;
    void melt_beside(State& s, int cell, Dir along, bool ahead, StepTrace* trace) const;
    bool solid_at(const State& s, int c, int r) const;

    const level::LevelFile& lv_;
    std::vector<int> usable_;    // per cell: index of its cube, gap, last gap or ice piece, or -1
    std::vector<int> transfer_;  // per cell: a hole's transfer point, or -1
    int count_ = 0;
    int chain_limit_ = 0;
};

// Over a state graph (`next[i][k]`: the state swipe k leads to from state
// i, or -1) whose winning states are marked in `wins`: 1 for every state from
// which some sequence of swipes still wins, 0 for a dead end.
std::vector<uint8_t> can_still_win(const std::vector<std::array<int, 4>>& next, const std::vector<uint8_t>& wins);

// Why a level cannot be modelled (too many pieces or cells); empty when it can.
std::string model_limit(const level::LevelFile& lv, const Model& m);

}  // namespace game::solve
