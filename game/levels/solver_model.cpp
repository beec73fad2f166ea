/*
 * Works out what one swipe does to a state of the level, in steps of whole cells. Model::swipe
 * drives the rest: it asks plan for one slide, walks its cells while melt_beside and contact
 * change a copy of the state, and repeats while a bumper or turn sends the character on. The
 * constructor numbers the cubes, gaps and ice, and these numbers are the bits by which a state
 * remembers what is used up. can_still_win works on the finished state graph and not on the level.
 */
#include "game/levels/solver_model.h"

#include <deque>
#include <string>

namespace game::solve {

using level::Cell;
using level::CellInfo;
using level::LevelFile;

// Maps the direction of travel on arrival to the one on leaving. A corner joins two sides only:
// type 0 turns down into left and right into up, and gives kNone for the other two. Types 4 to 7
// send the character one way however it arrives.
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

Dir auto_out(int type) {
    switch (type) {
    case 0: return kUp;
    case 1: return kDown;
    case 2: return kRight;
    case 3: return kLeft;
    default: return kNone;
    }
}

// Ice counts as solid here whatever has happened to it; solid_at also looks at whether it has
// melted.
bool is_solid(Cell k) {
    return k == Cell::Wall || k == Cell::Stop || k == Cell::Turn || k == Cell::Auto || k == Cell::Hole || k == Cell::Ice;
}

bool is_finish(Cell k) {
    return k == Cell::Road || k == Cell::RoadStart || k == Cell::Coin || k == Cell::LastGap || k == Cell::Box ||
           k == Cell::Dance;
}

// Adds the follow-up direction to the view hash; states that differ in nothing else share one
// ViewHash value.
size_t StateHash::operator()(const State& s) const {
    return ViewHash{}(s) ^ (size_t(s.next_dir) * 0x9E3779B1u);
}

size_t ViewHash::operator()(const State& s) const {
    uint64_t h = s.used[0] * 0x9E3779B97F4A7C15ull;
    h ^= (s.used[1] + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
    h ^= (s.charms + 0x94D049BB133111EBull + (h << 6) + (h >> 2));
    // contact holds the stack at 255 or below, so it cannot run into the position bits above it.
    h ^= (uint64_t(s.pos) << 16 | s.stack) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
}

// Cells that cannot be used up keep -1 in usable_, and cells without a hole keep -1 in transfer_,
// so the kind must be checked before either is used as an index.
Model::Model(const LevelFile& lv) : lv_(lv), usable_(lv.cells.size(), -1), transfer_(lv.cells.size(), -1) {
    for (size_t i = 0; i < lv.cells.size(); ++i) {
        const Cell k = lv.cells[i].kind;
        if (k == Cell::Cube || k == Cell::Clear || k == Cell::Gap || k == Cell::LastGap || k == Cell::Ice)
            usable_[i] = count_++;
    }
    for (const auto& [hole, t] : lv.holes) transfer_[size_t(index(hole.col, hole.row))] = index(t.col, t.row);
    // A loop of automatic slides that uses nothing up passes each (cell,
    // direction) pair at most once per round.
    chain_limit_ = 5 * int(lv.cells.size()) + 8;
}

State Model::start() const {
    State s;
    s.pos = uint16_t(index(lv_.start.col, lv_.start.row));
    return s;
}

// Counts flags because the stack also shrinks at gaps and cannot tell how many cubes were picked
// up.
int Model::cubes_collected(const State& s) const {
    int n = 0;
    for (size_t i = 0; i < lv_.cells.size(); ++i) {
        const Cell k = lv_.cells[i].kind;
        if ((k == Cell::Cube || k == Cell::Clear) && s.test(usable_[i])) ++n;
    }
    return n;
}

bool Model::solid_at(const State& s, int c, int r) const {
    const int i = index(c, r);
    const Cell k = lv_.cells[size_t(i)].kind;
    if (k == Cell::Ice) return !s.test(usable_[size_t(i)]);
    return is_solid(k);
}

// Looks along d for the first solid cell and changes nothing but next_dir. Starting in column 2
// and going right, a wall in column 6 gives a target in column 5, a stop there gives column 6, and
// a wall in column 3 gives no slide.
Model::Leg Model::plan(const State& s, int pos, Dir d, uint8_t& next_dir) const {
    if (d == kNone) return {};  // no direction to cast in
    const int dc = kDCol[d], dr = kDRow[d];
    const int c0 = pos % lv_.width, r0 = pos / lv_.width;
    int c = c0 + dc, r = r0 + dr;
    while (lv_.inside(c, r) && !solid_at(s, c, r)) {
        c += dc;
        r += dr;
    }
    if (!lv_.inside(c, r)) {
        // Nothing solid on the way: one finish cell in that line is enough to make it a run-off.
        for (int cc = c0 + dc, rr = r0 + dr; lv_.inside(cc, rr); cc += dc, rr += dr)
            if (is_finish(lv_.at(cc, rr).kind)) return {LegKind::run_off, pos, -1};
        return {};
    }
    const CellInfo& hit = lv_.at(c, r);
    bool turned = false;
    if (hit.kind == Cell::Auto) {
        // Written before the too-short test below, so a swipe against a bumper in the next cell
        // starts no slide but still changes the follow-up direction.
        if (Dir o = auto_out(hit.param); o != kNone) next_dir = o;
    } else if (hit.kind == Cell::Turn) {
        // A corner met on a side it does not join leaves turned false, and the slide ends on it as
        // on a stop.
        if (Dir o = turn_out(hit.param, d); o != kNone) {
            next_dir = o;
            turned = true;
        }
    }
    const bool on_piece = hit.kind == Cell::Stop || hit.kind == Cell::Turn || hit.kind == Cell::Hole;
    const int target = on_piece ? index(c, r) : index(c - dc, r - dr);
    if (target == pos) return {};  // too short: nothing starts
    if (hit.kind == Cell::Hole) return {LegKind::hole, target, index(c, r)};
    if (hit.kind == Cell::Auto || turned) return {LegKind::automatic, target, index(c, r)};
    return {LegKind::plain, target, index(c, r)};
}

void Model::melt_beside(State& s, int cell, Dir along, bool ahead, StepTrace* trace) const {
    if (!s.carries_charm()) return;
    const int c = cell % lv_.width, r = cell / lv_.width;
    auto melt = [&](int cc, int rr) {
        if (!lv_.inside(cc, rr)) return;
        const int i = index(cc, rr);
        if (lv_.cells[size_t(i)].kind != Cell::Ice || s.test(usable_[size_t(i)])) return;
        s.set(usable_[size_t(i)]);
        if (trace) trace->touched.push_back(i);
    };
    if (along == kNone) {  // all four sides (after a hole's transfer)
        for (int k = 1; k <= 4; ++k) melt(c + kDCol[k], r + kDRow[k]);
    } else if (ahead) {
        melt(c + kDCol[along], r + kDRow[along]);
    } else {
        // Swapping the column and row steps gives the two sides: a slide along (1, 0) melts at (0,
        // 1) and (0, -1) from the cell.
        melt(c + kDRow[along], r + kDCol[along]);
        melt(c - kDRow[along], r - kDCol[along]);
    }
}

// Applies one cell to the state. A flag already set makes a cube or gap act like plain floor, so
// passing it twice has no second effect.
StepResult Model::contact(State& s, int cell, Step& st) const {
    const CellInfo& ci = lv_.cells[size_t(cell)];
    const int u = usable_[size_t(cell)];
    switch (ci.kind) {
    case Cell::Cube:
    case Cell::Clear:
        if (!s.test(u)) {
            s.set(u);
            // Bit n of charms marks cube n counted from the bottom, so it is set before the stack
            // grows. The check keeps the shift below 64, beyond which it is undefined.
            if (ci.kind == Cell::Clear && s.stack < 64) s.charms |= uint64_t(1) << s.stack;
            if (s.stack < 255) ++s.stack;
        }
        return StepResult::playing;
    case Cell::Gap:
        if (s.test(u)) return StepResult::playing;
        if (s.stack == 0) return StepResult::lost;
        s.set(u);
        // The top cube goes, so the bit to clear is the one at the new height: from a stack of 3
        // it is bit 2.
        --s.stack;
        if (s.stack < 64) s.charms &= ~(uint64_t(1) << s.stack);
        return StepResult::playing;
    case Cell::LastGap:
        if (s.test(u)) return StepResult::playing;
        // The gap is marked as used even when it wins on an empty stack, so it counts among the
        // filled ones.
        s.set(u);
        if (s.stack == 0) return StepResult::won;  // an empty stack wins at once
        --s.stack;
        if (s.stack < 64) s.charms &= ~(uint64_t(1) << s.stack);
        return s.stack == 0 ? StepResult::won : StepResult::playing;
    case Cell::Coin:
        // A marker with factor 3 gives 150; a later marker in the same swipe overwrites it.
        st.coins = lv_.coins[size_t(ci.param)].factor * 50.0f;
        return StepResult::playing;
    case Cell::Box:
        st.box = true;
        return StepResult::playing;
    case Cell::Dance:
        st.dance = true;
        return StepResult::playing;
    default:
        return StepResult::playing;
    }
}

// Works on a copy and leaves from untouched. Each round is one slide; the loop ends on a plain
// stop, a hole, the end of the level, a chain that runs too long, or when nothing more starts.
Step Model::swipe(const State& from, Dir d, StepTrace* trace) const {
    Step st;
    st.next = from;
    State& s = st.next;
    Dir dir = d;
    int since_use = 0;
    auto touch = [&](int cell) {
        if (trace && lv_.cells[size_t(cell)].kind != Cell::Floor) trace->touched.push_back(cell);
    };
    for (;;) {
        uint8_t nd = s.next_dir;
        const Leg leg = plan(s, s.pos, dir, nd);
        s.next_dir = nd;
        // On a later round this is the normal end of a chain: the character rests where the slide
        // before it ended.
        if (leg.kind == LegKind::none) return st;
        ++st.slides;
        if (leg.kind == LegKind::run_off) {
            const level::GridPos p = cell_of(s.pos);
            st.road_stack = s.stack;
            // Rows count down towards +z. The run ignores both the swipe's direction and solid
            // pieces, and takes the contacts of each cell up to row 0.
            for (int row = p.row - 1; row >= 0; --row) {
                const StepResult r = contact(s, index(p.col, row), st);
                if (r != StepResult::playing) {
                    s.pos = uint16_t(index(p.col, row));
                    st.result = r;
                    return st;
                }
            }
            st.result = StepResult::road_trap;
            return st;
        }
        // A bumper is hit from the cell before it and never entered, so the walk below would leave
        // it out of the trace.
        if (leg.hit >= 0 && lv_.cells[size_t(leg.hit)].kind != Cell::Wall &&
            lv_.cells[size_t(leg.hit)].kind != Cell::Ice)
            touch(leg.hit);
        const int dc = kDCol[dir], dr = kDRow[dir];
        int c = s.pos % lv_.width, r = s.pos / lv_.width;
        const uint64_t before0 = s.used[0], before1 = s.used[1];
        // The starting cell is left before the first contact, so its piece is not met again.
        while (index(c, r) != leg.target) {
            c += dc;
            r += dr;
            const int i = index(c, r);
            // Melts before the contact: a clearing cube picked up here works from the next cell
            // on, while one given to a gap here still melts the ice beside it.
            melt_beside(s, i, dir, false, trace);
            touch(i);
            const StepResult res = contact(s, i, st);
            if (res != StepResult::playing) {
                s.pos = uint16_t(i);
                st.result = res;
                return st;
            }
        }
        // Comes after the contacts, so a clearing cube picked up on the last cell already melts
        // the ice in front.
        melt_beside(s, leg.target, dir, true, trace);
        s.pos = uint16_t(leg.target);
        if (leg.kind == LegKind::hole) {
            if (trace) trace->acted.push_back(leg.target);
            // The character stands at the transfer point without a contact there, and the
            // follow-up direction is not used.
            s.pos = uint16_t(transfer_[size_t(leg.target)]);
            touch(s.pos);
            melt_beside(s, s.pos, kNone, false, trace);
            return st;
        }
        if (leg.kind == LegKind::plain) return st;
        // Automatic slide: plan the next one from the arrival point.
        since_use = (s.used[0] != before0 || s.used[1] != before1) ? 0 : since_use + 1;
        // Only slides in a row that use nothing up are counted. A grid of 200 cells allows 1008 of
        // them.
        if (since_use > chain_limit_) {
            st.result = StepResult::endless;
            return st;
        }
        dir = Dir(s.next_dir);
        if (trace) {
            // The piece acts when the slide it prescribes goes somewhere.
            uint8_t probe = s.next_dir;
            // Planned on a copy of the direction, so that tracing cannot change the result.
            if (plan(s, s.pos, dir, probe).kind != LegKind::none) trace->acted.push_back(leg.hit);
        }
    }
}

std::string model_limit(const LevelFile& lv, const Model& m) {
    if (m.usable_count() > kMaxUsable)
        return "the level has " + std::to_string(m.usable_count()) +
               " cubes, gaps and ice pieces; the solver tracks at most " + std::to_string(kMaxUsable);
    // A position is stored in 16 bits, so larger cell indices would wrap.
    if (lv.cells.size() > 65535)
        return "the level has " + std::to_string(lv.cells.size()) + " cells; the solver handles at most 65535";
    return "";
}

// Turns the successor edges round and spreads from the states with a winning swipe. If 0 leads to
// 1 and 1 can win, both are marked; a state that leads only to itself stays 0.
std::vector<uint8_t> can_still_win(const std::vector<std::array<int, 4>>& next, const std::vector<uint8_t>& wins) {
    const size_t n = next.size();
    std::vector<std::vector<int>> back(n);
    for (size_t i = 0; i < n; ++i)
        for (int j : next[i])
            if (j >= 0) back[size_t(j)].push_back(int(i));
    std::vector<uint8_t> can(n, 0);
    std::deque<int> todo;
    for (size_t i = 0; i < n; ++i)
        if (wins[i]) {
            can[i] = 1;
            todo.push_back(int(i));
        }
    while (!todo.empty()) {
        const int j = todo.front();
        todo.pop_front();
        for (int i : back[size_t(j)])
            if (!can[size_t(i)]) {
                // Marked when queued, not when taken out, so each state enters the queue once and
                // cycles come to an end.
                can[size_t(i)] = 1;
                todo.push_back(i);
            }
    }
    return can;
}

}  // namespace game::solve
