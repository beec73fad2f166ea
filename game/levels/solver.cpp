/*
 * Answers questions about a level by swiping on the abstract model. replay applies a given list of
 * swipes, solve searches breadth first for the shortest win, and analyse calls solve and then
 * walks the reachable states itself to count losses, traps and dead ends. Both searches keep their
 * states in a node list that doubles as the queue, next to a hash map from state to node index.
 * Letter k of kSwipes stands for Dir(k + 1) throughout, so the letters and the direction values
 * must keep the same order.
 */
#include "game/levels/solver.h"

#include "game/levels/solver_model.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstring>
#include <deque>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace game::solve {

namespace {

using level::Cell;
using level::CellInfo;
using level::LevelFile;

Result result_of(StepResult r) {
    switch (r) {
    case StepResult::playing: return Result::playing;
    case StepResult::won: return Result::won;
    case StepResult::lost: return Result::lost;
    case StepResult::road_trap: return Result::road_trap;
    case StepResult::endless: return Result::endless;
    }
    return Result::playing;
}

std::string too_large(const LevelFile& lv, const Model& m, const SolveOptions&) { return model_limit(lv, m); }

// The parent is an index and not a pointer, so it stays valid when the node list grows and moves
// its storage.
struct Node {
    State s;
    int32_t parent = -1;
    int32_t move = 0;  // the swipe letter that led here (0 for the start)
};

// Appends a node field by field (GCC 12 misreads the bounds of a braced copy here).
void add_node(std::vector<Node>& nodes, const State& s, int parent, char move) {
    Node& n = nodes.emplace_back();
    n.s = s;
    n.parent = parent;
    n.move = move;
}

// Walks the parents back to the start, whose move is 0, and turns the collected letters round.
// With 'L' then 'U' leading to node i and 'R' as the last swipe, it gathers "RUL" and returns
// "LUR". A last of 0 gives the path to the node itself.
std::string path_to(const std::vector<Node>& nodes, int i, char last) {
    std::string p;
    if (last) p += last;
    for (; i >= 0 && nodes[size_t(i)].move; i = nodes[size_t(i)].parent) p += char(nodes[size_t(i)].move);
    std::reverse(p.begin(), p.end());
    return p;
}

std::string limit_message(size_t n) {
    return "the search stopped after " + std::to_string(n) +
           " states without an answer: the level is too large to search (raise the state limit)";
}

}  // namespace

const char* result_name(Result r) {
    switch (r) {
    case Result::playing: return "playing";
    case Result::won: return "won";
    case Result::lost: return "lost";
    case Result::road_trap: return "road trap";
    case Result::endless: return "endless chain";
    }
    return "?";
}

std::string spaced(const std::string& swipes) {
    std::string s;
    for (char c : swipes) {
        if (!s.empty()) s += ' ';
        s += c;
    }
    return s;
}

// Checks every letter before the first swipe is made, so a bad one throws even when the level
// would have ended before reaching it.
Replay replay(const LevelFile& lv, const std::string& swipes) {
    std::string letters;
    for (char ch : swipes) {
        if (ch == ' ' || ch == ',' || ch == '\t' || ch == '\n') continue;
        const char u = char(std::toupper(static_cast<unsigned char>(ch)));
        if (kSwipes.find(u) == std::string_view::npos)
            throw std::invalid_argument(std::string("unknown swipe '") + ch + "': use L, R, U or D");
        letters += u;
    }
    const Model m(lv);
    if (std::string msg = too_large(lv, m, {}); !msg.empty()) throw std::invalid_argument(msg);
    Replay out;
    State s = m.start();
    for (char l : letters) {
        const Dir d = Dir(1 + kSwipes.find(l));
        const Step st = m.swipe(s, d);
        ++out.swipes_used;
        out.slides += st.slides;
        // A negative amount is passed over, so the coins of an earlier swipe stand.
        if (st.coins >= 0.0f) out.coins = st.coins;
        s = st.next;
        out.result = result_of(st.result);
        if (st.result != StepResult::playing) break;
    }
    out.cell = m.cell_of(s.pos);
    out.stack = s.stack;
    // Counts from the used-up flags and not from the stack, because a filled gap takes its cube
    // off the stack again. Melted ice has a flag too and must be left out.
    for (size_t i = 0; i < lv.cells.size(); ++i) {
        const Cell k = lv.cells[i].kind;
        const int u = m.usable_of(int(i));
        if (u < 0 || k == Cell::Ice || !s.test(u)) continue;
        (k == Cell::Cube || k == Cell::Clear ? out.cubes : out.gaps) += 1;
    }
    return out;
}

// A swipe that wins is answered at once and never becomes a node. Nodes are expanded in order of
// their depth, so the first win met is a shortest one; among equal lengths the order of discovery
// decides.
Solution solve(const LevelFile& lv, const SolveOptions& opt) {
    Solution sol;
    const Model m(lv);
    if (std::string msg = too_large(lv, m, opt); !msg.empty()) {
        sol.verdict = Verdict::too_large;
        sol.message = msg;
        return sol;
    }
    std::vector<Node> nodes;
    std::unordered_map<State, int, StateHash> seen;
    add_node(nodes, m.start(), -1, 0);
    seen.emplace(nodes[0].s, 0);
    // The list grows while it is walked, so the states are reached by index: a reference kept
    // across add_node could dangle.
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            const Step st = m.swipe(nodes[i].s, Dir(k + 1));
            if (st.result == StepResult::won) {
                sol.verdict = Verdict::winnable;
                sol.swipes = path_to(nodes, int(i), kSwipes[k]);
                sol.states = nodes.size();
                return sol;
            }
            // Swipes that lose, run off the road or loop have no state to go on from.
            if (st.result != StepResult::playing) continue;
            if (seen.count(st.next)) continue;
            // Only a new state is held against the limit, so a level with exactly max_states
            // states is still searched to the end.
            if (nodes.size() >= opt.max_states) {
                sol.verdict = Verdict::too_large;
                sol.states = nodes.size();
                sol.message = limit_message(nodes.size());
                return sol;
            }
            seen.emplace(st.next, int(nodes.size()));
            add_node(nodes, st.next, int(i), kSwipes[size_t(k)]);
        }
    }
    // The queue ran dry: each reachable state was tried in all four directions without a win.
    sol.verdict = Verdict::unwinnable;
    sol.states = nodes.size();
    return sol;
}

// Walks the whole state space, while solve stops at its first win. The counters are filled along
// the way, so they are partial when the state limit cuts the walk short.
Analysis analyse(const LevelFile& lv, const SolveOptions& opt) {
    Analysis a;
    a.solution = solve(lv, opt);
    if (a.solution.verdict == Verdict::too_large) return a;
    const Model m(lv);

    // Every reachable state with its four successors (-1: the swipe ended the level).
    std::vector<Node> nodes;
    std::vector<std::array<int, 4>> next;
    std::vector<uint8_t> wins;
    std::unordered_map<State, int, StateHash> seen;
    add_node(nodes, m.start(), -1, 0);
    seen.emplace(nodes[0].s, 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Keeps next and wins in step with nodes: row i must exist before any swipe from node i is
        // recorded.
        next.push_back({-1, -1, -1, -1});
        wins.push_back(0);
        for (int k = 0; k < 4; ++k) {
            const Step st = m.swipe(nodes[i].s, Dir(k + 1));
            // A continue in these cases goes on to the next swipe and leaves the successor at -1;
            // only the playing case reaches the code below the switch.
            switch (st.result) {
            case StepResult::won: wins[i] = 1; continue;
            case StepResult::lost: ++a.losses; continue;
            case StepResult::road_trap:
            case StepResult::endless:
                ++(st.result == StepResult::road_trap ? a.road_traps : a.endless);
                // Nodes come in order of depth, so the first trap met also has the shortest path.
                if (a.trap_path.empty()) a.trap_path = path_to(nodes, int(i), kSwipes[k]);
                continue;
            case StepResult::playing: break;
            }
            // Either inserts the index the new node is about to get or finds the node already
            // there; it->second is right in both cases, provided add_node follows for a fresh
            // state.
            auto [it, fresh] = seen.emplace(st.next, int(nodes.size()));
            if (fresh) {
                if (nodes.size() >= opt.max_states) {
                    // This can happen although solve found a win, since that search may have
                    // stopped long before the limit.
                    a.solution.verdict = Verdict::too_large;
                    a.solution.message = limit_message(nodes.size());
                    return a;
                }
                add_node(nodes, st.next, int(i), kSwipes[size_t(k)]);
            }
            next[i][size_t(k)] = it->second;
        }
    }
    a.states = nodes.size();

    // Cubes that no reachable state has collected.
    uint64_t ever[2] = {0, 0};
    for (const Node& n : nodes) {
        ever[0] |= n.s.used[0];
        ever[1] |= n.s.used[1];
    }
    for (size_t i = 0; i < lv.cells.size(); ++i) {
        const Cell k = lv.cells[i].kind;
        // Bit u sits in word u / 64: number 70 is bit 6 of ever[1].
        const int u = m.usable_of(int(i));
        if ((k == Cell::Cube || k == Cell::Clear) && !((ever[u >> 6] >> (u & 63)) & 1u)) ++a.unreachable_cubes;
    }

    // States that can still win: those with a winning swipe, and backwards from there.
    const std::vector<uint8_t> can = can_still_win(next, wins);
    for (uint8_t c : can) a.dead_ends += !c;

    // Can one swipe, repeated, win? Repetition reaches a cycle within `states` swipes.
    for (int k = 0; k < 4 && a.one_swipe.empty(); ++k) {
        State s = m.start();
        // The states met are all among the nodes, so after that many swipes one must have
        // repeated, and from then on the run only goes round. An unchanged state ends it sooner.
        for (size_t n = 0; n <= nodes.size(); ++n) {
            const Step st = m.swipe(s, Dir(k + 1));
            if (st.result == StepResult::won) a.one_swipe = std::string(1, kSwipes[k]);
            if (st.result != StepResult::playing || st.next == s) break;
            s = st.next;
        }
    }
    return a;
}

// Plans on the start state, so all ice is still solid. The cell must lie inside the grid, as it
// becomes a row-major index: row 2, column 3 at width 5 is 13.
LegPlan plan_leg(const LevelFile& lv, level::GridPos from, char swipe, char next_dir) {
    auto dir_of = [](char c) -> Dir {
        const size_t i = c ? kSwipes.find(char(std::toupper(static_cast<unsigned char>(c)))) : std::string_view::npos;
        return i == std::string_view::npos ? kNone : Dir(1 + i);
    };
    const Model m(lv);
    uint8_t nd = dir_of(next_dir);
    // plan writes the follow-up direction back into nd, or leaves the caller's value when the
    // slide sets none.
    const Model::Leg leg = m.plan(m.start(), from.row * lv.width + from.col, dir_of(swipe), nd);
    LegPlan out;
    switch (leg.kind) {
    case Model::LegKind::none: out.outcome = "none"; break;
    case Model::LegKind::plain: out.outcome = "slide"; break;
    case Model::LegKind::automatic: out.outcome = "auto"; break;
    case Model::LegKind::hole: out.outcome = "hole"; break;
    case Model::LegKind::run_off: out.outcome = "run-off"; break;
    }
    // A run-off carries the starting cell as its target, which is no place where the slide ends,
    // so the target stays unset.
    if (leg.kind != Model::LegKind::none && leg.kind != Model::LegKind::run_off) out.target = m.cell_of(leg.target);
    out.next_dir = nd == kNone ? 0 : kSwipes[nd - 1];
    return out;
}

// Gathers flags first and writes the names afterwards, so the order of the result does not depend
// on where the pieces lie.
std::vector<std::string> piece_kinds(const LevelFile& lv) {
    bool turns[8] = {}, bumpers[4] = {};
    bool stop = false, gap = false, hole = false, ice = false, clear = false, road = false, last = false, box = false,
         dance = false;
    bool parts[3] = {};
    std::vector<float> coins;
    for (const CellInfo& c : lv.cells) {
        switch (c.kind) {
        case Cell::Cube: parts[std::clamp<int>(c.param, 0, 2)] = true; break;
        case Cell::Stop: stop = true; break;
        case Cell::Turn: turns[c.param & 7] = true; break;
        case Cell::Auto: bumpers[c.param & 3] = true; break;
        case Cell::Gap: gap = true; break;
        case Cell::Hole: hole = true; break;
        case Cell::Ice: ice = true; break;
        case Cell::Clear: clear = true; break;
        case Cell::RoadStart: road = true; break;
        case Cell::LastGap: last = true; break;
        case Cell::Box: box = true; break;
        case Cell::Dance: dance = true; break;
        case Cell::Coin: {
            const float f = lv.coins[size_t(c.param)].factor;
            // Markers with the same factor are listed once.
            if (std::find(coins.begin(), coins.end(), f) == coins.end()) coins.push_back(f);
            break;
        }
        default: break;
        }
    }
    std::vector<std::string> out;
    if (parts[0]) out.push_back("cubes");
    if (parts[1]) out.push_back("part 1");
    if (parts[2]) out.push_back("part 2");
    if (stop) out.push_back("stop");
    // The order must follow the type numbers in turn_out, as that of the bumper names below must
    // follow auto_out.
    static const char* turn_names[8] = {"corner J", "corner 7", "corner L", "corner F",
                                        "straight N", "straight S", "straight E", "straight W"};
    for (int k = 0; k < 8; ++k)
        if (turns[k]) out.push_back(turn_names[k]);
    static const char* bumper_names[4] = {"bumper ^", "bumper v", "bumper >", "bumper <"};
    for (int k = 0; k < 4; ++k)
        if (bumpers[k]) out.push_back(bumper_names[k]);
    if (gap) out.push_back("bridge gap");
    if (hole) out.emplace_back(std::string("hole and ").append("transfer point"));
    if (ice) out.push_back("ice");
    if (clear) out.push_back("clearing object");
    if (road) out.push_back("finish road");
    std::sort(coins.begin(), coins.end());
    for (float f : coins) {
        // The stream drops trailing zeros: a factor of 3 gives "coin x3", and 1.5 gives "coin
        // x1.5".
        std::ostringstream s;
        s << "coin x" << f;
        out.push_back(s.str());
    }
    if (last) out.push_back("last gap");
    if (box) out.push_back("box");
    if (dance) out.push_back("dance stage");
    return out;
}

}  // namespace game::solve
