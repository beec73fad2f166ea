// The verdict beside the board: errors land on their cells, header errors
// stay off the grid, the verdict follows the solver, the design warnings
// name what the full search found, and the worker hands back the newest
// level's verdict.
#include "game/editor/verdict.h"

#include <gtest/gtest.h>

namespace {

using namespace game::editor;

// A stop below an opening, a road up from it, one cube: winnable in 3 (R U ...).
EditLevel level_of(const char* grid) {
    EditLevel lv = from_text(std::string("name: V\n---\n") + grid);
    return lv;
}

const char* kWinnable =
    "  #-#\n"
    "  #!#\n"
    "###:###\n"
    "#..X..#\n"
    "#@...0#\n"
    "#######\n";

TEST(Verdict, WinnableUnwinnableAndErrors) {
    const Verdict win = evaluate(level_of(kWinnable));
    ASSERT_EQ(win.kind, Verdict::Kind::winnable) << win.summary();
    EXPECT_GT(win.par, 0);
    EXPECT_EQ(int(win.swipes.size()), win.par);
    EXPECT_EQ(win.summary(), "winnable in " + std::to_string(win.par) + " swipes");
    EXPECT_TRUE(win.errors.empty());

    EditLevel stuck = level_of(kWinnable);
    stuck.cells[size_t(3 * stuck.width + 3)] = '.';  // no stop below the road
    const Verdict un = evaluate(stuck);
    EXPECT_EQ(un.kind, Verdict::Kind::unwinnable);
    EXPECT_EQ(un.summary(), "unwinnable");

    EditLevel two = level_of(kWinnable);
    two.cells[size_t(4 * two.width + 2)] = '@';  // a second start
    const Verdict bad = evaluate(two);
    EXPECT_EQ(bad.kind, Verdict::Kind::invalid);
    ASSERT_FALSE(bad.errors.empty());
    bool on_cell = false;
    for (const Note& n : bad.errors) on_cell = on_cell || (n.on_grid && (n.cell == Cell{2, 4} || n.cell == Cell{1, 4}));
    EXPECT_TRUE(on_cell) << bad.errors.front().message << " at " << bad.errors.front().line << ":" << bad.errors.front().col;
    EXPECT_NE(bad.summary().find("error"), std::string::npos);
}

TEST(Verdict, DesignWarningsAndTooLarge) {
    // The cube in the closed pocket on the right cannot be reached.
    EditLevel pocket = level_of(
        "  #-#\n"
        "  #!#\n"
        "###:#####\n"
        "#..X.#.0#\n"
        "#@...####\n"
        "#########\n");
    const Verdict v = evaluate(pocket);
    ASSERT_EQ(v.kind, Verdict::Kind::winnable);
    auto has = [](const Verdict& x, const std::string& text) {
        for (const std::string& d : x.design)
            if (d.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(v.analysed);
    EXPECT_TRUE(has(v, "1 piece out of reach")) << (v.design.empty() ? "no warnings" : v.design.front());
    bool on_cell = false;
    for (const Note& n : v.warnings) on_cell = on_cell || (n.on_grid && n.cell == Cell{7, 3} && n.message.find("out of reach") != std::string::npos);
    EXPECT_TRUE(on_cell);
    // Three swipes on a tiny board: random swipes find the win often.
    const Verdict easy = evaluate(level_of(kWinnable));
    EXPECT_TRUE(has(easy, "random swipes win")) << (easy.design.empty() ? "no warnings" : easy.design.front());
    // A corner the win never needs: the level is as short without it.
    EditLevel corner = level_of(kWinnable);
    corner.cells[size_t(4 * corner.width + 4)] = 'J';
    const Verdict c = evaluate(corner);
    ASSERT_EQ(c.kind, Verdict::Kind::winnable);
    EXPECT_TRUE(has(c, "corner J not needed")) << (c.design.empty() ? "no warnings" : c.design.back());

    VerdictOptions tiny;
    tiny.max_states = 2;
    const Verdict big = evaluate(level_of(kWinnable), 0, tiny);
    EXPECT_EQ(big.kind, Verdict::Kind::too_large);
    EXPECT_EQ(big.summary(), "too large to search");
}

TEST(Verdict, WorkerGivesTheNewestLevelsVerdict) {
    VerdictWorker w;
    EditLevel lv = level_of(kWinnable);
    for (uint64_t rev = 1; rev <= 5; ++rev) w.submit(lv, rev);
    const Verdict v = w.wait(5, true);
    EXPECT_TRUE(v.analysed);
    EXPECT_EQ(v.revision, 5u);
    EXPECT_EQ(v.kind, Verdict::Kind::winnable);
    const auto taken = w.take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->revision, 5u);
    EXPECT_TRUE(taken->analysed);
    EXPECT_FALSE(w.take().has_value());
    lv.cells[size_t(3 * lv.width + 3)] = '.';
    w.submit(lv, 6);
    const Verdict quick = w.wait(6);
    EXPECT_EQ(quick.kind, Verdict::Kind::unwinnable);
    EXPECT_EQ(w.wait(6, true).kind, Verdict::Kind::unwinnable);
}

}  // namespace
