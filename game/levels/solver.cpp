#include "game/levels/solver.h"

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

// Directions: 0 none (the planner's follow-up direction before any bumper or
// turn set one), then the four swipes in kSwipes order.
enum Dir : uint8_t { kNone = 0, kLeft = 1, kRight = 2, kUp = 3, kDown = 4 };
constexpr int kDCol[5] = {0, -1, 1, 0, 0};
constexpr int kDRow[5] = {0, 0, 0, -1, 1};

// Follow-up direction of a turn (direction_type) entered along `in`; kNone: unchanged.
Dir turn_out(int type, Dir in) {
    switch (type) {
    case 0: return in == kDown ? kLeft : in == kRight ? kUp : kNone;     // forward_left  'J'
    case 1: return in == kUp ? kLeft : in == kRight ? kDown : kNone;     // back_left     '7'
    case 2: return in == kDown ? kRight : in == kLeft ? kUp : kNone;     // forward_right 'L'
    case 3: return in == kLeft ? kDown : in == kUp ? kRight : kNone;     // back_right    'F'
    case 4: return kUp;
    case 5: return kDown;
    case 6: return kRight;
    case 7: return kLeft;
    default: return kNone;
    }
}

// Push direction of a bumper (type_of_collider).
Dir auto_out(int type) {
    switch (type) {
    case 0: return kUp;
    case 1: return kDown;
    case 2: return kRight;
    case 3: return kLeft;
    default: return kNone;
    }
}

bool solid(Cell k) { return k == Cell::Wall || k == Cell::Stop || k == Cell::Turn || k == Cell::Auto || k == Cell::Hole; }
bool finish(Cell k) {
    return k == Cell::Road || k == Cell::RoadStart || k == Cell::Coin || k == Cell::LastGap || k == Cell::Box ||
           k == Cell::Dance;
}

constexpr int kMaxUsable = 128;  // cubes and gaps a state can track

struct State {
    uint64_t used[2] = {0, 0};  // bit i: usable piece i collected or filled
    uint16_t pos = 0;           // cell index, row-major
    uint8_t next_dir = kNone;
    uint8_t stack = 0;
    bool test(int i) const { return (used[i >> 6] >> (i & 63)) & 1u; }
    void set(int i) { used[i >> 6] |= uint64_t(1) << (i & 63); }
    friend bool operator==(const State& a, const State& b) {
        return a.used[0] == b.used[0] && a.used[1] == b.used[1] && a.pos == b.pos && a.next_dir == b.next_dir &&
               a.stack == b.stack;
    }
};

struct StateHash {
    size_t operator()(const State& s) const {
        uint64_t h = s.used[0] * 0x9E3779B97F4A7C15ull;
        h ^= (s.used[1] + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        h ^= (uint64_t(s.pos) << 16 | uint64_t(s.next_dir) << 8 | s.stack) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 29));
    }
};

struct Step {
    Result result = Result::playing;
    State next;
    float coins = -1.0f;  // coins set by a marker passed during the swipe (-1: none)
    int slides = 0;
};

class Model {
public:
    explicit Model(const LevelFile& lv) : lv_(lv), usable_(lv.cells.size(), -1), transfer_(lv.cells.size(), -1) {
        for (size_t i = 0; i < lv.cells.size(); ++i) {
            const Cell k = lv.cells[i].kind;
            if (k == Cell::Cube || k == Cell::Gap || k == Cell::LastGap) usable_[i] = count_++;
        }
        for (const auto& [hole, t] : lv.holes) transfer_[index(hole.col, hole.row)] = index(t.col, t.row);
        // A loop of automatic slides that uses nothing up passes each (cell,
        // direction) pair at most once per round.
        chain_limit_ = 5 * int(lv.cells.size()) + 8;
    }

    int usable_count() const { return count_; }

    State start() const {
        State s;
        s.pos = uint16_t(index(lv_.start.col, lv_.start.row));
        return s;
    }

    level::GridPos cell_of(int pos) const { return {pos % lv_.width, pos / lv_.width}; }

    // One accepted swipe from a standing state: the planned slide, the
    // automatic slides that follow, and every contact on the way.
    Step swipe(const State& from, Dir d) const {
        Step st;
        st.next = from;
        State& s = st.next;
        Dir dir = d;
        int since_use = 0;
        for (;;) {
            const Leg leg = plan(s.pos, dir, s.next_dir);
            if (leg.kind == LegKind::none) return st;
            ++st.slides;
            if (leg.kind == LegKind::run_off) {
                const level::GridPos p = cell_of(s.pos);
                for (int row = p.row - 1; row >= 0; --row) {
                    const Result r = contact(s, index(p.col, row), st.coins);
                    if (r != Result::playing) {
                        s.pos = uint16_t(index(p.col, row));
                        st.result = r;
                        return st;
                    }
                }
                st.result = Result::road_trap;
                return st;
            }
            const int dc = kDCol[dir], dr = kDRow[dir];
            int c = s.pos % lv_.width, r = s.pos / lv_.width;
            const uint64_t before0 = s.used[0], before1 = s.used[1];
            while (index(c, r) != leg.target) {
                c += dc;
                r += dr;
                const Result res = contact(s, index(c, r), st.coins);
                if (res != Result::playing) {
                    s.pos = uint16_t(index(c, r));
                    st.result = res;
                    return st;
                }
            }
            s.pos = uint16_t(leg.target);
            if (leg.kind == LegKind::hole) {
                s.pos = uint16_t(transfer_[size_t(leg.target)]);
                return st;
            }
            if (leg.kind == LegKind::plain) return st;
            // Automatic slide: plan the next one from the arrival point.
            since_use = (s.used[0] != before0 || s.used[1] != before1) ? 0 : since_use + 1;
            if (since_use > chain_limit_) {
                st.result = Result::endless;
                return st;
            }
            dir = Dir(s.next_dir);
        }
    }

    enum class LegKind { none, plain, automatic, hole, run_off };
    struct Leg {
        LegKind kind = LegKind::none;
        int target = -1;
    };

    int index(int col, int row) const { return row * lv_.width + col; }

    // The planner along `d` from cell `pos`: the first solid piece ends the
    // slide; with none, the finish road seen that way starts the run-off.
    Leg plan(int pos, Dir d, uint8_t& next_dir) const {
        if (d == kNone) return {};  // no direction to cast in
        const int dc = kDCol[d], dr = kDRow[d];
        const int c0 = pos % lv_.width, r0 = pos / lv_.width;
        int c = c0 + dc, r = r0 + dr;
        while (lv_.inside(c, r) && !solid(lv_.at(c, r).kind)) {
            c += dc;
            r += dr;
        }
        if (!lv_.inside(c, r)) {
            for (int cc = c0 + dc, rr = r0 + dr; lv_.inside(cc, rr); cc += dc, rr += dr)
                if (finish(lv_.at(cc, rr).kind)) return {LegKind::run_off, pos};
            return {};
        }
        const CellInfo& hit = lv_.at(c, r);
        if (hit.kind == Cell::Auto) {
            if (Dir o = auto_out(hit.param); o != kNone) next_dir = o;
        } else if (hit.kind == Cell::Turn) {
            if (Dir o = turn_out(hit.param, d); o != kNone) next_dir = o;
        }
        const bool on_piece = hit.kind == Cell::Stop || hit.kind == Cell::Turn || hit.kind == Cell::Hole;
        const int target = on_piece ? index(c, r) : index(c - dc, r - dr);
        if (target == pos) return {};  // too short: nothing starts
        if (hit.kind == Cell::Hole) return {LegKind::hole, target};
        if (hit.kind == Cell::Auto || hit.kind == Cell::Turn) return {LegKind::automatic, target};
        return {LegKind::plain, target};
    }

private:
    // The contact rules for the piece in one cell.
    Result contact(State& s, int cell, float& coins) const {
        const CellInfo& ci = lv_.cells[size_t(cell)];
        const int u = usable_[size_t(cell)];
        switch (ci.kind) {
        case Cell::Cube:
            if (!s.test(u)) {
                s.set(u);
                if (s.stack < 255) ++s.stack;
            }
            return Result::playing;
        case Cell::Gap:
            if (s.test(u)) return Result::playing;
            if (s.stack == 0) return Result::lost;
            s.set(u);
            --s.stack;
            return Result::playing;
        case Cell::LastGap:
            if (s.test(u)) return Result::playing;
            s.set(u);
            if (s.stack == 0) return Result::won;  // an empty stack wins at once
            --s.stack;
            return s.stack == 0 ? Result::won : Result::playing;
        case Cell::Coin:
            coins = lv_.coins[size_t(ci.param)].factor * 50.0f;
            return Result::playing;
        default:
            return Result::playing;
        }
    }

    const LevelFile& lv_;
    std::vector<int> usable_;    // per cell: index of its cube or gap, or -1
    std::vector<int> transfer_;  // per cell: a hole's transfer point, or -1
    int count_ = 0;
    int chain_limit_ = 0;
};

std::string too_large(const LevelFile& lv, const Model& m, const SolveOptions& opt) {
    if (m.usable_count() > kMaxUsable)
        return "the level has " + std::to_string(m.usable_count()) + " cubes and gaps; the solver tracks at most " +
               std::to_string(kMaxUsable);
    if (lv.cells.size() > 65535)
        return "the level has " + std::to_string(lv.cells.size()) + " cells; the solver handles at most 65535";
    (void)opt;
    return "";
}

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
        if (st.coins >= 0.0f) out.coins = st.coins;
        s = st.next;
        out.result = st.result;
        if (st.result != Result::playing) break;
    }
    out.cell = m.cell_of(s.pos);
    out.stack = s.stack;
    int idx = 0;
    for (const CellInfo& c : lv.cells) {
        if (c.kind != Cell::Cube && c.kind != Cell::Gap && c.kind != Cell::LastGap) continue;
        if (s.test(idx)) (c.kind == Cell::Cube ? out.cubes : out.gaps) += 1;
        ++idx;
    }
    return out;
}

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
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            const Step st = m.swipe(nodes[i].s, Dir(k + 1));
            if (st.result == Result::won) {
                sol.verdict = Verdict::winnable;
                sol.swipes = path_to(nodes, int(i), kSwipes[k]);
                sol.states = nodes.size();
                return sol;
            }
            if (st.result != Result::playing) continue;
            if (seen.count(st.next)) continue;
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
    sol.verdict = Verdict::unwinnable;
    sol.states = nodes.size();
    return sol;
}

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
        next.push_back({-1, -1, -1, -1});
        wins.push_back(0);
        for (int k = 0; k < 4; ++k) {
            const Step st = m.swipe(nodes[i].s, Dir(k + 1));
            switch (st.result) {
            case Result::won: wins[i] = 1; continue;
            case Result::lost: ++a.losses; continue;
            case Result::road_trap:
            case Result::endless:
                ++(st.result == Result::road_trap ? a.road_traps : a.endless);
                if (a.trap_path.empty()) a.trap_path = path_to(nodes, int(i), kSwipes[k]);
                continue;
            case Result::playing: break;
            }
            auto [it, fresh] = seen.emplace(st.next, int(nodes.size()));
            if (fresh) {
                if (nodes.size() >= opt.max_states) {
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
    {
        int idx = 0;
        for (const CellInfo& c : lv.cells) {
            if (c.kind != Cell::Cube && c.kind != Cell::Gap && c.kind != Cell::LastGap) continue;
            if (c.kind == Cell::Cube && !((ever[idx >> 6] >> (idx & 63)) & 1u)) ++a.unreachable_cubes;
            ++idx;
        }
    }

    // States that can still win: those with a winning swipe, and backwards from there.
    std::vector<std::vector<int>> back(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int j : next[i])
            if (j >= 0) back[size_t(j)].push_back(int(i));
    std::vector<uint8_t> can(nodes.size(), 0);
    std::deque<int> todo;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (wins[i]) {
            can[i] = 1;
            todo.push_back(int(i));
        }
    while (!todo.empty()) {
        const int j = todo.front();
        todo.pop_front();
        for (int i : back[size_t(j)])
            if (!can[size_t(i)]) {
                can[size_t(i)] = 1;
                todo.push_back(i);
            }
    }
    for (uint8_t c : can) a.dead_ends += !c;

    // Can one swipe, repeated, win? Repetition reaches a cycle within `states` swipes.
    for (int k = 0; k < 4 && a.one_swipe.empty(); ++k) {
        State s = m.start();
        for (size_t n = 0; n <= nodes.size(); ++n) {
            const Step st = m.swipe(s, Dir(k + 1));
            if (st.result == Result::won) a.one_swipe = std::string(1, kSwipes[k]);
            if (st.result != Result::playing || st.next == s) break;
            s = st.next;
        }
    }
    return a;
}

LegPlan plan_leg(const LevelFile& lv, level::GridPos from, char swipe, char next_dir) {
    auto dir_of = [](char c) -> Dir {
        const size_t i = c ? kSwipes.find(char(std::toupper(static_cast<unsigned char>(c)))) : std::string_view::npos;
        return i == std::string_view::npos ? kNone : Dir(1 + i);
    };
    const Model m(lv);
    uint8_t nd = dir_of(next_dir);
    const Model::Leg leg = m.plan(from.row * lv.width + from.col, dir_of(swipe), nd);
    LegPlan out;
    switch (leg.kind) {
    case Model::LegKind::none: out.outcome = "none"; break;
    case Model::LegKind::plain: out.outcome = "slide"; break;
    case Model::LegKind::automatic: out.outcome = "auto"; break;
    case Model::LegKind::hole: out.outcome = "hole"; break;
    case Model::LegKind::run_off: out.outcome = "run-off"; break;
    }
    if (leg.kind != Model::LegKind::none && leg.kind != Model::LegKind::run_off) out.target = m.cell_of(leg.target);
    out.next_dir = nd == kNone ? 0 : kSwipes[nd - 1];
    return out;
}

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
