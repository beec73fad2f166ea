// The solver's model of a level against the game's own planner, the rules
// that decide a swipe's outcome, the search and its limits, and the shipped
// levels: each winnable at the par its header records, with no road trap,
// endless chain, dead end, cube out of reach or one-swipe win.
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_plan.h"
#include "game/play/player_control.h"
#include "game/play/register.h"
#include "game/levels/solver.h"
#include "game/levels/analysis.h"
#include "game/levels/design_rules.h"
#include "game/screens/register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using namespace game::level;
namespace gs = game::solve;

// Hands back the level even when parsing fails: EXPECT_TRUE records the first error with the text,
// and the caller goes on with whatever r.level holds. The test is already marked as failed by
// then, so results that follow such a failure mean little.
LevelFile parsed(const std::string& text) {
    ParseResult r = parse_level(text);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front().message) << "\n" << text;
    return r.level;
}

// Puts a minimal header before a bare grid. Cells in the cases count from 0 at the top left of the
// grid itself, walls included, so these header lines do not shift any expected row.
std::string grid(const char* g) { return std::string("name: t\n---\n") + g; }

TEST(SolverModel, EachSwipeEndsWhereTheRulesSay) {
    // Each row plays `swipes` from the '@' on a fresh level and names the state left behind.
    struct Case {
        const char* name;
        const char* grid;
        const char* swipes;
        gs::Result result;
        // A col of -1 means that no resting cell is expected, as for the endless loop; result and
        // stack are still compared.
        int col, row, stack;
    };
    // Two rows traced: in "#@0=0.#" the swipe R picks up the cube at column 2, spends it on the
    // gap at 3, picks up another at 4 and rests at 5 with a stack of 1; L then crosses the filled
    // gap for free, back to column 1. In "#@=0.#" the first step meets the gap with nothing to
    // spend, so the loss is reported on the gap's own cell, column 2, before the cube behind it is
    // reached.
    const Case cases[] = {
        {"a wall stops on the last free cell", "#####\n#@..#\n#####\n", "R", gs::Result::playing, 3, 1, 0},
        {"a stop tile stops on itself", "######\n#@.X.#\n######\n", "R", gs::Result::playing, 3, 1, 0},
        {"standing on a stop, the next swipe leaves it", "######\n#@.X.#\n######\n", "R R", gs::Result::playing, 4, 1, 0},
        {"a wall next door: nothing starts", "#####\n#@..#\n#####\n", "L", gs::Result::playing, 1, 1, 0},
        {"a bumper sends the character on", "#####\n#...#\n#@.^#\n#####\n", "R", gs::Result::playing, 2, 1, 0},
        {"a corner turns the slide", "#####\n#...#\n#@.J#\n#####\n", "R", gs::Result::playing, 3, 1, 0},
        {"a corner entered on a side it does not join keeps the old direction (none)",
         "####\n#J.#\n#..#\n#@.#\n####\n", "U", gs::Result::playing, 1, 1, 0},
        {"a straight turn always sends one way", "######\n#....#\n#@.N.#\n######\n", "R", gs::Result::playing, 3, 1, 0},
        {"a chain of bumper, corner and stop from one swipe", "#######\n#F...X#\n#@....#\n#.....#\n#^....#\n#######\n",
         "D", gs::Result::playing, 5, 1, 0},
        {"a hole hands the character to its transfer point", "#####\n#@.O#\n#T..#\n#####\n", "R", gs::Result::playing, 1,
         2, 0},
        {"cubes on the way stack up", "######\n#@00.#\n######\n", "R", gs::Result::playing, 4, 1, 2},
        {"a bridge gap takes a cube", "######\n#@0=.#\n######\n", "R", gs::Result::playing, 4, 1, 0},
        {"a bridge gap met with an empty stack loses", "######\n#@=0.#\n######\n", "R", gs::Result::lost, 2, 1, 0},
        {"a filled gap costs nothing the second time", "#######\n#@0=0.#\n#######\n", "R L", gs::Result::playing, 1, 1, 1},
        {"two bumpers facing each other loop for ever", "######\n#>..<#\n#.@..#\n######\n", "U R",
         gs::Result::endless, -1, -1, 0},
        {"nothing at all that way: only the direction changes", "@..\n", "R L", gs::Result::playing, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const LevelFile lv = parsed(grid(c.grid));
        const gs::Replay r = gs::replay(lv, c.swipes);
        EXPECT_EQ(r.result, c.result) << c.name << ": " << gs::result_name(r.result);
        if (c.col >= 0) {
            EXPECT_EQ(r.cell, (GridPos{c.col, c.row})) << c.name << ": at " << r.cell.col << "," << r.cell.row;
        }
        EXPECT_EQ(r.stack, c.stack) << c.name;
    }
}

// Plays one fixed route over zero to three cubes, so that only the stack brought to the road
// differs between the cases. The road holds two last gaps, each followed by a coin marker, a with
// 2 and b with 3. The expected coins, 100 and 150, stand in that same ratio, which tells the
// marker that paid.
TEST(SolverModel, TheFinishRoadWinsOnTheLastCubeAndTrapsARunnerWithCubesLeft) {
    struct Case { const char* cubes; gs::Result result; float coins; int gaps; };
    const Case cases[] = {
        {"...", gs::Result::won, 100.0f, 1},        // no cube: the first last gap wins at once
        {"0..", gs::Result::won, 100.0f, 1},        // one cube, spent on the first last gap
        {"00.", gs::Result::won, 150.0f, 2},        // two cubes: the second marker pays
        {"000", gs::Result::road_trap, 150.0f, 2},  // three cubes, two last gaps: runs past the end
    };
    // The cubes fill columns 2 to 4 of the start row, so all three variants of the row keep the
    // same width. R ends at column 4, U goes to the row above, L stops on the X at column 2, and
    // that column leads up through the ':' to the road.
    for (const Case& c : cases) {
        // Right over the cubes, up, left onto the stop below the road, up the road.
        const std::string text = std::string("name: road\ncoin: a 2\ncoin: b 3\n---\n #B#\n #-#\n #b#\n #-#\n #a#\n #!#\n")
                                     .append("##:###\n#.X..#\n#@")
                                     .append(c.cubes)
                                     .append("#\n######\n");
        const LevelFile lv = parsed(text);
        const gs::Replay r = gs::replay(lv, "R U L U");
        EXPECT_EQ(r.result, c.result) << c.cubes << ": " << gs::result_name(r.result);
        EXPECT_EQ(r.coins, c.coins) << c.cubes;
        EXPECT_EQ(r.gaps, c.gaps) << c.cubes;
    }
    // Any swipe that sees the road and no solid piece runs forward, whatever its direction.
    const LevelFile side = parsed("name: side\n---\n  !\n@.:\n");
    // The ':' lies two cells to the right of the start, in its row, so R sees the road and is
    // planned as a run-off. Above the start there is only a blank, so U plans nothing.
    EXPECT_EQ(gs::plan_leg(side, {0, 1}, 'R').outcome, "run-off");
    EXPECT_EQ(gs::plan_leg(side, {0, 1}, 'U').outcome, "none");
    EXPECT_EQ(gs::replay(side, "R").result, gs::Result::road_trap);  // it runs up its own column, off the road
}

// Places the real PlayerControl on one cell after another of each compiled level and compares
// plan_slide with the model's plan_leg for every swipe letter. Outcome, target and follow-up
// direction must agree. The solver's answers rest on this model, so a change to a slide rule on
// one side alone should show up here, with the level, cell and swipe in the failure text.
TEST(SolverModel, PlansLikeTheGamesPlannerFromEveryCellOfTheShippedLevels) {
    const std::filesystem::path dir = std::filesystem::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels";
    int compared = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".level") continue;
        ss::Engine engine;
        // The component classes are registered before compile_level and instantiate run, because
        // the level's objects are built from them. Each level gets an engine of its own, so no
        // colliders of an earlier level are left for the planner to meet.
        ss::register_render_components(engine.registry());
        ss::register_physics_components(engine.registry());
        game::register_play(engine.registry());
        game::register_screens(engine.registry());
        ss::PhysicsWorld world(engine);
        engine.add_system(&world);
        const LevelFile lv = parsed(read_text_file(f.path().string()));
        engine.instantiate(compile_level(engine, lv));
        game::PlayerControl& pc = *engine.find_component<game::PlayerControl>().get();
        const std::string name = f.path().filename().string();
        for (int row = 0; row < lv.height; ++row)
            for (int col = 0; col < lv.width; ++col) {
                const Cell k = lv.at(col, row).kind;
                // No plan is compared from walls, automatic pieces or void cells. Every other kind
                // is a starting cell, including ones that a real game might never leave the
                // character on.
                if (k == Cell::Wall || k == Cell::Auto || k == Cell::Void) continue;
                for (char s : gs::kSwipes) {
                    // One PlayerControl serves all cells and swipes, so the movement flags, the
                    // pending position and the velocity are cleared before each plan. State left
                    // from the comparison before could otherwise change the outcome.
                    pc.is_Moving = pc.is_Moving_auto = pc.hole_active = pc.is_moving_to_hole = false;
                    pc.next_Position = ss::vec3(0.0f);
                    pc.object().set_position(cell_centre(lv, col, row) + ss::vec3(0.0f, kPlayerY, 0.0f));
                    if (auto rb = game::PlayerControlAccess::rb(pc); !rb.empty()) rb->set_velocity(ss::vec3(0.0f));
                    // The follow-up direction is not reset with the rest. It is read before
                    // planning and passed to the model as `before`, so both sides start from the
                    // same value; this matters where a piece prescribes no direction and the old
                    // one is kept.
                    const ss::vec3 nd = game::PlayerControlAccess::next_dir(pc);
                    // Turns the vector into a swipe letter: x is looked at first, then z, with
                    // positive z as U. A zero vector becomes 0, for no direction. The same mapping
                    // is applied to the planned direction below.
                    const char before = nd.x < 0 ? 'L' : nd.x > 0 ? 'R' : nd.z > 0 ? 'U' : nd.z < 0 ? 'D' : 0;
                    const gs::LegPlan m = gs::plan_leg(lv, {col, row}, s, before);
                    const game::SlidePlan p = game::plan_slide(pc, *game::swipe_direction(std::string(1, s)));
                    const std::string where = name + " cell " + std::to_string(col) + "," + std::to_string(row) + " " + s;
                    // The game tells "too short" from "nothing", while the model has the single
                    // outcome "none" for both, so they are folded together before the comparison.
                    const std::string want = p.outcome == "too short" || p.outcome == "nothing" ? "none" : p.outcome;
                    ASSERT_EQ(m.outcome, want) << where;
                    // Only these outcomes are checked for a target cell. Height is left out, since
                    // the model knows just columns and rows; x and z may differ by 0.001 for float
                    // rounding.
                    if (want == "slide" || want == "auto" || want == "hole") {
                        const ss::vec3 c = cell_centre(lv, m.target.col, m.target.row);
                        EXPECT_NEAR(p.target.x, c.x, 1e-3f) << where;
                        EXPECT_NEAR(p.target.z, c.z, 1e-3f) << where;
                    }
                    const char after = p.next_dir.x < 0 ? 'L' : p.next_dir.x > 0 ? 'R' : p.next_dir.z > 0 ? 'U'
                                       : p.next_dir.z < 0                      ? 'D'
                                                                               : 0;
                    EXPECT_EQ(m.next_dir, after) << where;
                    ++compared;
                }
            }
        // The engine was given a plain pointer to `world`, and locals are destroyed in reverse
        // order, so the world goes before the engine. It is taken out of the engine first.
        engine.remove_system(&world);
    }
    // Keeps the test from passing with nothing compared, for example when the directory holds no
    // levels.
    EXPECT_GT(compared, 100);
}

TEST(SolverSearch, FindsTheShortestWinOrProvesThereIsNone) {
    // `par` is the number of swipes in the shortest win, and 0 when there is none.
    struct Case { const char* name; const char* grid; gs::Verdict verdict; int par; };
    // In "a cube first, for the gap", U from the start meets the '=' with an empty stack and
    // loses. The win goes round: R to column 4, U over the cube, L onto the X, U up the road,
    // which makes par 4.
    const Case cases[] = {
        {"straight up the road", "#-#\n#!#\n#.#\n#@#\n###\n", gs::Verdict::winnable, 1},
        {"round a wall to the stop", " #-#\n #!#\n##:##\n#.X.#\n#.###\n#@..#\n#####\n", gs::Verdict::winnable, 3},
        {"a cube first, for the gap", " #-#\n #!#\n##:###\n#.X.0#\n#=##.#\n#@...#\n######\n", gs::Verdict::winnable, 4},
        {"every way up crosses a gap with no cube", "  #-#\n  #!#\n###:###\n#..X..#\n#=====#\n#..@..#\n#######\n",
         gs::Verdict::unwinnable, 0},
        {"no road at all", "####\n#@.#\n####\n", gs::Verdict::unwinnable, 0},
    };
    for (const Case& c : cases) {
        const LevelFile lv = parsed(grid(c.grid));
        const gs::Solution s = gs::solve(lv);
        EXPECT_EQ(s.verdict, c.verdict) << c.name << ": " << s.swipes;
        EXPECT_EQ(s.par(), c.par) << c.name << ": " << s.swipes;
        if (s.verdict == gs::Verdict::winnable) {
            // Replaying the answer ties the search to the replay rules. Each swipe is one letter
            // of the string, so cutting the last character drops one swipe; the level must then
            // still be in play, neither won early nor lost.
            EXPECT_EQ(gs::replay(lv, s.swipes).result, gs::Result::won) << c.name;
            EXPECT_EQ(gs::replay(lv, s.swipes.substr(0, s.swipes.size() - 1)).result, gs::Result::playing) << c.name;
        }
    }
}

// Reaching the state limit must give a verdict of its own. Reporting "unwinnable" there would
// claim a proof that the search did not finish.
TEST(SolverSearch, ALevelTooLargeToSearchSaysSo) {
    // An open field of cubes: every subset collected is a state of its own.
    std::string g = "#!#########\n";
    for (int r = 0; r < 8; ++r) g += "#000000000#\n";
    g += "#@........#\n###########\n";
    gs::SolveOptions opt;
    opt.max_states = 10;
    const gs::Solution s = gs::solve(parsed(grid(g.c_str())), opt);
    EXPECT_EQ(s.verdict, gs::Verdict::too_large);
    EXPECT_NE(s.message.find("too large to search"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("10 states"), std::string::npos) << s.message;
    // X is a stop tile in a grid but no swipe letter, so replay must throw for it and not skip it.
    EXPECT_THROW(gs::replay(parsed(grid("@\n")), "R X"), std::invalid_argument);
}

// Two small levels whose counts can be worked out by hand. In the first, U wins from the start. L
// rests at column 1, and R from there slides over the start without stopping and falls into the
// hole, so neither that cell nor the sealed room has a way back to the road.
TEST(SolverAnalysis, CountsDeadEndsTrapsAndOneSwipeWins) {
    // U repeated wins; a hole drops the character into a sealed room: a dead end.
    const LevelFile lv = parsed(grid(" #-#\n #!#\n##:###\n#.@.O#\n######\n  #T#\n  ###\n"));
    const gs::Analysis a = gs::analyse(lv);
    EXPECT_EQ(a.solution.verdict, gs::Verdict::winnable);
    EXPECT_EQ(a.one_swipe, "U");
    EXPECT_EQ(a.dead_ends, 2u);  // the transfer point, and the cell left of the start that only leads there
    EXPECT_EQ(a.road_traps, 0u);
    // The cube right of the wall can never be collected.
    const gs::Analysis t = gs::analyse(parsed(grid(" #-#\n #!#\n##:###\n#.X0#0#\n#@..###\n#######\n")));
    EXPECT_TRUE(t.one_swipe.empty());
    EXPECT_EQ(t.road_traps, 0u);
    EXPECT_EQ(t.dead_ends, 0u);
    EXPECT_EQ(t.unreachable_cubes, 1);
}

TEST(ShippedLevels, AreWinnableAtTheirRecordedParAndKeepTheDesignRules) {
    const std::filesystem::path dir = std::filesystem::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels";
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".level") files.push_back(f.path());
    // Directory order is unspecified. The position in the sorted list serves as the level number
    // for the rules, decides which level shows a piece first, and gives the order of the
    // difficulty curve.
    std::sort(files.begin(), files.end());
    // Stops here on an empty list, because the curve checks below dereference max_element and call
    // back() on `pars`.
    ASSERT_FALSE(files.empty());
    std::vector<int> pars;
    std::set<std::string> themes, shown;
    int breathers = 0, ice_levels = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const LevelFile lv = parsed(read_text_file(files[i].string()));
        const std::string name = files[i].filename().string() + " (\"" + lv.name + "\")";
        const gs::Analysis a = gs::analyse(lv);
        // An assertion, since par, the rules and the curve all need a win to measure.
        ASSERT_EQ(a.solution.verdict, gs::Verdict::winnable) << name << " " << a.solution.message;
        EXPECT_EQ(lv.par, a.solution.par()) << name << ": the header records par " << lv.par
                                            << ", the shortest win is " << a.solution.swipes;
        EXPECT_EQ(a.endless, 0u) << name << ": automatic slides that loop for ever, after " << a.trap_path;
        EXPECT_TRUE(a.one_swipe.empty()) << name << ": won by " << a.one_swipe << " repeated";
        EXPECT_EQ(a.unreachable_cubes, 0) << name << ": cubes that no swipes can collect";
        // The design rules, with the kinds each level shows first.
        gs::DesignOptions opt;
        // `shown` gathers piece kinds over all levels so far. insert().second is true only the
        // first time a kind turns up, so `newest` lists just the kinds that this level introduces.
        for (const std::string& k : gs::piece_kinds(lv))
            if (shown.insert(k).second) opt.newest.push_back(k);
        const gs::Design d = gs::analyse_design(lv, opt);
        const gs::RuleReport rules = gs::check_rules(lv, d, int(i) + 1);
        // A broken rule is accepted when the report marks it as excused; warnings have no such way
        // out and fail the test.
        for (const auto& v : rules.broken)
            EXPECT_TRUE(v.excused) << name << ": breaks rule " << v.rule << ": " << v.message;
        for (const std::string& w : rules.warnings) ADD_FAILURE() << name << ": " << w;
        // Ice that a clearing cube melts changes the win in the levels that hold it.
        bool applies = false;
        // Solves the level again without its clearing objects. The second search runs only if
        // `applies` is set, and any verdict other than winnable counts the level.
        const LevelFile thawed = gs::without_kind(lv, "clearing object", applies);
        if (applies && gs::solve(thawed).verdict != gs::Verdict::winnable) ++ice_levels;
        breathers += !lv.breather.empty();
        pars.push_back(a.solution.par());
        themes.insert(lv.theme);
    }
    EXPECT_GE(ice_levels, 3) << "levels that cannot be won without melting ice";
    EXPECT_GE(breathers, int(files.size()) / 10) << "a breather about every fifth level";
    // The curve: harder towards the end with easier levels between, the
    // longest at the end; every board theme shows.
    EXPECT_EQ(*std::max_element(pars.begin(), pars.end()), pars.back());
    // Compares the pars of the first and last thirds, leaving out the middle. With 30 levels, each
    // third has 10, so the last ten must total more than 30 swipes above the first ten: over 3
    // more per level on average.
    const size_t third = pars.size() / 3;
    double first = 0, last = 0;
    for (size_t i = 0; i < third; ++i) {
        first += pars[i];
        last += pars[pars.size() - 1 - i];
    }
    EXPECT_GT(last, first + double(third) * 3.0) << "the last third is not clearly harder than the first";
    // Set equality works both ways: a theme that no level uses fails, and so does one that is not
    // in this list.
    EXPECT_EQ(themes, (std::set<std::string>{"default", "theme1", "theme2", "theme3", "theme4", "theme5"}));
}

}  // namespace
