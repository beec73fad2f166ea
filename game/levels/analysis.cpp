/*
 * Judges a level's design by exploring every state the swipes can reach and then reading the
 * results off that graph. analyse_design builds the graph first; the par path, dead ends, random
 * player, piece reports and hidden-state check all use it and need it complete. The names from
 * kind_at tie the reports to without_kind, which strips one kind so that the level can be solved
 * again and the two pars compared. A level over the size or state limit returns early as
 * too_large.
 */
#include "game/levels/analysis.h"

#include "game/levels/solver_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace game::solve {

namespace {

using level::Cell;
using level::CellInfo;
using level::LevelFile;

// The reachable states as parallel vectors: one index means the same state in all of them, and
// index 0 is the start. parent and move tell which state and swipe first led here, which is enough
// to rebuild a shortest path.
struct Graph {
    std::vector<State> states;
    std::vector<std::array<int, 4>> next;   // successor state, or -1
    std::vector<std::array<uint8_t, 4>> how;  // StepResult of each swipe, 5: nothing moved
    std::vector<int> parent;
    std::vector<char> move;
};

// Shares the `how` entries with the StepResult values, so it must differ from all of them.
constexpr uint8_t kStill = 5;

// kStill is not losing here, so callers that care about swipes that move nothing test for it
// themselves.
bool losing(uint8_t r) {
    return r == uint8_t(StepResult::lost) || r == uint8_t(StepResult::road_trap) || r == uint8_t(StepResult::endless);
}

const char* turn_name(int p) {
    static const char* n[8] = {"corner J", "corner 7", "corner L", "corner F",
                               "straight N", "straight S", "straight E", "straight W"};
    return n[p & 7];
}
const char* bumper_name(int p) {
    static const char* n[4] = {"bumper ^", "bumper v", "bumper >", "bumper <"};
    return n[p & 3];
}

std::string describe(const LevelFile& lv, const Model& m, const State& s) {
    const level::GridPos p = m.cell_of(s.pos);
    return "line " + std::to_string(lv.first_grid_line + p.row) + " column " + std::to_string(p.col + 1) + ", stack " +
           std::to_string(int(s.stack));
}

}  // namespace

// The returned text is also a key: without_kind compares it exactly, so the names in
// DesignOptions::newest must be spelled the same way. An empty string means that the cell holds no
// piece to report.
std::string kind_at(const LevelFile& lv, int col, int row) {
    const CellInfo& c = lv.at(col, row);
    switch (c.kind) {
    case Cell::Cube: return c.param == 0 ? "cubes" : "part " + std::to_string(int(c.param));
    case Cell::Clear: return "clearing object";
    case Cell::Gap: return "bridge gap";
    case Cell::Stop: return "stop";
    case Cell::Turn: return turn_name(c.param);
    case Cell::Auto: return bumper_name(c.param);
    case Cell::Hole:
    case Cell::Transfer: return "hole and transfer point";
    case Cell::Ice: return "ice";
    default: return "";
    }
}

// Kinds are read from `lv` while the changes go to `out`, so a replaced cell cannot affect later
// matches. `applies` turns true only when a replacement is one that counts in play; for cubes of a
// part the copy stays unchanged.
LevelFile without_kind(const LevelFile& lv, const std::string& kind, bool& applies) {
    LevelFile out = lv;
    applies = false;
    bool holes = false;
    for (int row = 0; row < lv.height; ++row)
        for (int col = 0; col < lv.width; ++col) {
            if (kind_at(lv, col, row) != kind) continue;
            CellInfo& c = out.cells[size_t(row) * size_t(lv.width) + size_t(col)];
            switch (c.kind) {
            case Cell::Turn: case Cell::Auto: case Cell::Hole: c = {Cell::Wall, 0}; applies = true; break;
            case Cell::Transfer: c = {Cell::Floor, 0}; holes = true; break;
            case Cell::Stop: case Cell::Gap: case Cell::Ice: c = {Cell::Floor, 0}; applies = true; break;
            case Cell::Clear: c = {Cell::Cube, 0}; applies = true; break;
            default: break;  // cubes of a part: the part decides nothing in play
            }
        }
    // Holes and transfer points share one name, so once a transfer point has been replaced every
    // hole cell is replaced too, and the hole list has nothing left to describe.
    if (holes) out.holes.clear();
    return out;
}

Design analyse_design(const LevelFile& lv, const DesignOptions& opt) {
    const auto t0 = std::chrono::steady_clock::now();
    Design d;
    // Every return goes through here, so the elapsed time is filled in on the early exits as well.
    auto finish = [&] {
        d.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return d;
    };
    const Model m(lv);
    if (std::string msg = model_limit(lv, m); !msg.empty()) {
        d.verdict = Verdict::too_large;
        d.message = msg;
        return finish();
    }

    // Breadth first over every reachable state, tracing what each swipe meets.
    Graph g;
    std::unordered_map<State, int, StateHash> seen;
    // Both are indexed by cell and gather marks from every swipe tried, losing ones included, not
    // just those on the par path.
    std::vector<uint8_t> touched(lv.cells.size(), 0), acted(lv.cells.size(), 0);
    std::vector<uint8_t> wins;
    int win_state = -1, win_move = -1;
    auto add = [&](const State& s, int parent, char mv) {
        // The number is taken before the push, so it is the index the new state is about to get.
        seen.emplace(s, int(g.states.size()));
        g.states.push_back(s);
        g.next.push_back({-1, -1, -1, -1});
        g.how.push_back({kStill, kStill, kStill, kStill});
        g.parent.push_back(parent);
        g.move.push_back(mv);
        wins.push_back(0);
    };
    add(m.start(), -1, 0);
    StepTrace tr;
    // The vector is its own queue: add() appends while the loop runs, and the size is read afresh
    // each time. States are addressed by index because growth can move them in memory.
    for (size_t i = 0; i < g.states.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            tr.touched.clear();
            tr.acted.clear();
            const Step st = m.swipe(g.states[i], Dir(k + 1), &tr);
            for (int c : tr.touched) touched[size_t(c)] = 1;
            for (int c : tr.acted) acted[size_t(c)] = 1;
            d.longest_chain = std::max(d.longest_chain, st.slides);
            if (st.slides == 0) continue;  // nothing moved
            g.how[i][size_t(k)] = uint8_t(st.result);
            if (st.result == StepResult::won) {
                // The mark goes on the state the winning swipe starts from. The state after the
                // win is not stored, so `next` stays -1 for this swipe.
                wins[i] = 1;
                if (win_state < 0) {
                    win_state = int(i);
                    win_move = k;
                }
                // 100 coins give a factor of 2; a negative coin value counts as 0.
                const float f = st.coins >= 0.0f ? st.coins / 50.0f : 0.0f;
                d.best_factor = std::max(d.best_factor, f);
                d.road_cubes = std::max(d.road_cubes, st.road_stack);
                d.box_reached |= st.box;
                d.dance_reached |= st.dance;
                const int cubes = m.cubes_collected(st.next);
                d.min_cubes = d.min_cubes < 0 ? cubes : std::min(d.min_cubes, cubes);
                continue;
            }
            if (st.result != StepResult::playing) {
                // Counted once per state and direction, however many routes lead to that state.
                ++d.losing_swipes;
                continue;
            }
            auto it = seen.find(st.next);
            if (it == seen.end()) {
                // Checked only when a new state turns up: with a limit of 100, a level of exactly
                // 100 states is finished and the 101st stops it. The counters then hold partial
                // values and the later stages have not run.
                if (g.states.size() >= opt.max_states) {
                    d.verdict = Verdict::too_large;
                    d.message = "the analysis stopped after " + std::to_string(g.states.size()) +
                                " states: the level is too large to analyse (raise the state limit)";
                    return finish();
                }
                add(st.next, int(i), kSwipes[size_t(k)]);
                it = seen.find(st.next);
            }
            g.next[i][size_t(k)] = it->second;
        }
    }
    const size_t n = g.states.size();
    d.states = n;
    for (const CellInfo& c : lv.cells) {
        if (c.kind == Cell::Coin) d.top_factor = std::max(d.top_factor, lv.coins[size_t(c.param)].factor);
        d.has_box |= c.kind == Cell::Box;
        d.has_dance |= c.kind == Cell::Dance;
    }

    // Which states can still win: backwards from the winning ones.
    const std::vector<uint8_t> can = can_still_win(g.next, wins);
    for (uint8_t c : can) d.dead_ends += !c;
    for (int k = 0; k < 4; ++k) {
        const uint8_t h = g.how[0][size_t(k)];
        const int j = g.next[0][size_t(k)];
        // Collects the opening swipes that lose at once or lead to a state with no win left.
        // Winning and unmoving swipes have no successor and are not losing, so they stay out.
        if (losing(h) || (j >= 0 && !can[size_t(j)])) d.first_losing += kSwipes[size_t(k)];
    }

    // The par path (breadth-first order makes the first win found a shortest one).
    if (win_state >= 0) {
        d.verdict = Verdict::winnable;
        std::vector<int> path;
        for (int i = win_state; i >= 0; i = g.parent[size_t(i)]) path.push_back(i);
        std::reverse(path.begin(), path.end());
        // move[i] is the swipe that led into state i, so the start is skipped and the winning
        // swipe, which leads to no stored state, is added afterwards. Three states on the path
        // give three swipes.
        for (size_t p = 1; p < path.size(); ++p) d.swipes += g.move[size_t(path[p])];
        d.swipes += kSwipes[size_t(win_move)];
        d.par = int(d.swipes.size());
        for (size_t p = 0; p < path.size(); ++p) {
            const int i = path[p];
            const int prev = p > 0 ? path[p - 1] : -1;
            int sensible = 0;
            for (int k = 0; k < 4; ++k) {
                const uint8_t h = g.how[size_t(i)][size_t(k)];
                if (h == kStill || losing(h)) continue;
                const int j = g.next[size_t(i)][size_t(k)];
                // Going straight back, or ending in the same state, is no real choice. A winning
                // swipe has j = -1 and still counts. If one swipe loses, one does nothing and one
                // goes back, the fourth makes this a forced step.
                if (j >= 0 && (j == prev || j == i)) continue;
                ++sensible;
            }
            if (sensible <= 1) ++d.forced_steps;
        }
        d.forced_share = d.par > 0 ? double(d.forced_steps) / double(d.par) : 0.0;
        // What the par win pays.
        Replay r = replay(lv, d.swipes);
        d.par_factor = r.coins / 50.0f;
        State s = m.start();
        for (char c : d.swipes) {
            // Dir counts from 1 in the order of kSwipes, so the third letter is Dir(3), the
            // reverse of the numbering used in the search.
            const Step st = m.swipe(s, Dir(1 + kSwipes.find(c)));
            if (st.result == StepResult::won) {
                d.par_box = st.box;
                d.par_dance = st.dance;
            }
            s = st.next;
        }
    } else {
        d.verdict = Verdict::unwinnable;
    }

    // The random player: p_t(s) = mean over moving swipes of the chance to win in t - 1 more.
    {
        // p starts at 0 because no swipes are left to win with. q is filled from p alone, so each
        // round looks exactly one swipe further ahead.
        std::vector<double> p(n, 0.0), q(n, 0.0);
        for (int t = 0; t < opt.random_swipes; ++t) {
            for (size_t i = 0; i < n; ++i) {
                int moves = 0;
                double sum = 0.0;
                for (int k = 0; k < 4; ++k) {
                    const uint8_t h = g.how[i][size_t(k)];
                    if (h == kStill) continue;
                    ++moves;
                    if (h == uint8_t(StepResult::won)) sum += 1.0;
                    else if (h == uint8_t(StepResult::playing)) sum += p[size_t(g.next[i][size_t(k)])];
                }
                // A losing swipe counts as a move but adds nothing. One winning swipe and one to a
                // state with chance 0.5 give 1.5 / 2 = 0.75; a state where nothing moves gives 0.
                q[i] = moves ? sum / moves : 0.0;
            }
            p.swap(q);
        }
        d.random_win = n ? p[0] : 0.0;
    }

    // Pieces: touched, and for turns, bumpers and holes, acting.
    for (int row = 0; row < lv.height; ++row)
        for (int col = 0; col < lv.width; ++col) {
            const std::string kind = kind_at(lv, col, row);
            if (kind.empty()) continue;
            const size_t i = size_t(m.index(col, row));
            PieceReport pr;
            pr.cell = {col, row};
            pr.kind = kind;
            pr.touched = touched[i] != 0;
            const Cell k = lv.cells[i].kind;
            const bool active_kind = k == Cell::Turn || k == Cell::Auto || k == Cell::Hole;
            // For turns, bumpers and holes being touched is not enough; for the other kinds
            // touching is all there is to measure.
            pr.acts = active_kind ? acted[i] != 0 : pr.touched;
            d.untouched += !pr.touched;
            d.idle += active_kind && !pr.acts;
            d.pieces.push_back(pr);
        }

    // Hidden state: look-alike states whose swipes differ.
    {
        // Looser than `seen`: states that differ only in what the view leaves out were kept apart
        // in the search and fall into one group here.
        std::unordered_map<State, std::vector<int>, ViewHash, ViewEq> views;
        for (size_t i = 0; i < n; ++i) views[g.states[i]].push_back(int(i));
        for (const auto& [view, list] : views) {
            if (list.size() < 2) continue;
            for (int k = 0; k < 4; ++k) {
                const int a = list[0];
                // Comparing with the first state is enough, since states that all behave like it
                // also behave like each other.
                for (size_t x = 1; x < list.size(); ++x) {
                    const int b = list[x];
                    const uint8_t ha = g.how[size_t(a)][size_t(k)], hb = g.how[size_t(b)][size_t(k)];
                    const int na = g.next[size_t(a)][size_t(k)], nb = g.next[size_t(b)][size_t(k)];
                    // Two swipes agree when their results match and either both lead to no stored
                    // state or their successors look alike.
                    const bool same = ha == hb && (na < 0) == (nb < 0) &&
                                      (na < 0 || g.states[size_t(na)].same_view(g.states[size_t(nb)]));
                    if (same) continue;
                    ++d.ambiguities;
                    if (d.ambiguity.empty())
                        d.ambiguity = "at " + describe(lv, m, view) + ", swipe " + kSwipes[size_t(k)] +
                                      " ends in two ways depending on an earlier turn";
                    // One disagreement settles this view and direction, so five look-alike states
                    // add at most 1 for each swipe.
                    break;
                }
            }
        }
    }

    // The newest kinds: solved again without their function.
    for (const std::string& kind : opt.newest) {
        KindNeed kn;
        kn.kind = kind;
        bool applies = false;
        const LevelFile bare = without_kind(lv, kind, applies);
        kn.applies = applies;
        if (applies) {
            SolveOptions so;
            so.max_states = opt.max_states;
            const Solution s = solve(bare, so);
            // -1 means that the level cannot be won without the kind, -2 that the solver reached
            // neither answer; -2 leaves `needed` as it was.
            kn.par_without = s.verdict == Verdict::winnable ? s.par() : s.verdict == Verdict::unwinnable ? -1 : -2;
            // Gaps and ice are judged by the swipes they add, other kinds by the swipes they save.
            // With a par of 8, ice is needed if the level takes 6 or fewer without it, and a stop
            // if it takes 11 or more.
            const bool harder = kind == "bridge gap" || kind == "ice";
            if (d.verdict == Verdict::winnable) {
                if (kn.par_without == -1) kn.needed = true;
                else if (kn.par_without > 0)
                    kn.needed = harder ? d.par - kn.par_without >= 2 : kn.par_without - d.par >= 3;
            }
        }
        d.newest.push_back(kn);
    }
    return finish();
}

}  // namespace game::solve
