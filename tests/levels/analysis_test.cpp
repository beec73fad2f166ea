// The design analysis on small boards whose measures can be worked out by
// hand: the random player's exact chance, forced steps, losing first swipes,
// pieces that never act, whether a new piece is needed, the road's rewards,
// chains, ice melted by a clearing cube, and the state limit.
#include "game/levels/analysis.h"
#include "game/levels/level_file.h"

#include <gtest/gtest.h>

namespace {

using namespace game::level;
namespace gs = game::solve;

LevelFile parsed(const std::string& text) {
    ParseResult r = parse_level(text);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front().message) << "\n" << text;
    return r.level;
}

TEST(DesignAnalysis, RandomPlayerForcedStepsAndLosingFirstSwipes) {
    // From the start: L loses on the gap, U runs up the road and wins at
    // once, R reaches a corner from which only L (onto the gap) moves.
    const LevelFile lv = parsed("name: r\n---\n #-#\n #!#\n##:##\n#=@.#\n#####\n");
    const gs::Design d = gs::analyse_design(lv);
    ASSERT_EQ(d.verdict, gs::Verdict::winnable);
    EXPECT_EQ(d.par, 1);
    EXPECT_EQ(d.swipes, "U");
    EXPECT_EQ(d.states, 2u);
    EXPECT_NEAR(d.random_win, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(d.dead_ends, 1u);
    EXPECT_EQ(d.losing_swipes, 2u);
    EXPECT_EQ(d.first_losing, "LR");
    EXPECT_EQ(d.forced_steps, 0);  // U and R are both sensible at the start
    EXPECT_EQ(d.min_cubes, 0);     // won with no cube at all
    EXPECT_EQ(d.road_cubes, 0);

    // Each further step of the horizon counts: with one swipe allowed the
    // random player wins a third of the time, with none never.
    gs::DesignOptions none;
    none.random_swipes = 0;
    EXPECT_EQ(gs::analyse_design(lv, none).random_win, 0.0);
}

TEST(DesignAnalysis, PiecesNeverTouchedAndWhetherTheNewKindIsNeeded) {
    // R onto the stop, U up the road. The walled-in cube is never reached.
    // Without the stop the level takes U R U: a rise of one swipe, short of
    // the three that make a piece needed.
    const char* text =
        "name: b\n---\n"
        "  #-#   \n"
        "  #!#   \n"
        "###:####\n"
        "#...##0#\n"
        "#.#..###\n"
        "#@.X...#\n"
        "########\n";
    gs::DesignOptions opt;
    opt.newest = {"stop", "part 1"};
    const gs::Design d = gs::analyse_design(parsed(text), opt);
    ASSERT_EQ(d.verdict, gs::Verdict::winnable) << d.message;
    EXPECT_EQ(d.swipes, "RU");
    int untouched_cubes = 0;
    for (const auto& p : d.pieces) untouched_cubes += p.kind == "cubes" && !p.touched;
    EXPECT_EQ(untouched_cubes, 1);
    EXPECT_EQ(d.untouched, 1);
    ASSERT_EQ(d.newest.size(), 2u);
    EXPECT_TRUE(d.newest[0].applies);
    EXPECT_EQ(d.newest[0].par_without, 3);
    EXPECT_FALSE(d.newest[0].needed);
    EXPECT_FALSE(d.newest[1].applies);  // a part has no function in play
}

TEST(DesignAnalysis, TheRoadsRewardsAndTheLongestChain) {
    // Two cubes on the way to the stop; a third one off the par path lifts
    // the most cubes carried to the road from 2 to 3 and reaches the box.
    const char* text =
        "name: road\ncoin: a 1\ncoin: b 2\ncoin: c 3\n---\n"
        " #-#  \n"
        " #c#  \n"
        " #B#  \n"
        " #-#  \n"
        " #b#  \n"
        " #-#  \n"
        " #a#  \n"
        " #!#  \n"
        "##:###\n"
        "#.X..#\n"
        "#@00.#\n"
        "#.####\n"
        "#0#   \n"
        "#.#   \n"
        "###   \n";
    const gs::Design d = gs::analyse_design(parsed(text));
    ASSERT_EQ(d.verdict, gs::Verdict::winnable) << d.message;
    EXPECT_EQ(d.road_cubes, 3);
    EXPECT_EQ(d.top_factor, 3.0f);
    EXPECT_EQ(d.best_factor, 3.0f);
    EXPECT_TRUE(d.top_reachable());
    EXPECT_LT(d.par_factor, 3.0f);  // the shortest win leaves the far cube
    EXPECT_TRUE(d.has_box);
    EXPECT_TRUE(d.box_reached);
    EXPECT_FALSE(d.par_box);

    // A bumper into a corner into a stop: one swipe, three slides.
    const gs::Design chain = gs::analyse_design(parsed("name: c\n---\n#######\n#F...X#\n#@....#\n#.....#\n#^....#\n#######\n"));
    EXPECT_GE(chain.longest_chain, 3);
    EXPECT_EQ(chain.ambiguities, 0u);
}

TEST(DesignAnalysis, AClearingCubeMeltsTheIceItPasses) {
    // The ice block below the road's opening stops every slide up; the
    // clearing cube, carried past it, melts it. Without the clearing cube's
    // function (a plain cube) the level cannot be won.
    const char* text =
        "name: ice\nclear: $ 1\n---\n"
        "  #-#  \n"
        "  #!#  \n"
        "###:###\n"
        "#..I..#\n"
        "#@....#\n"
        "#..X.$#\n"
        "#######\n";
    const LevelFile lv = parsed(text);
    gs::DesignOptions opt;
    opt.newest = {"clearing object", "ice"};
    const gs::Design d = gs::analyse_design(lv, opt);
    ASSERT_EQ(d.verdict, gs::Verdict::winnable) << d.message;
    ASSERT_EQ(d.newest.size(), 2u);
    EXPECT_TRUE(d.newest[0].needed);
    EXPECT_EQ(d.newest[0].par_without, -1);
    EXPECT_EQ(d.swipes, "RDLUU");
    for (const auto& p : d.pieces) EXPECT_TRUE(p.touched) << p.kind;
    const gs::Replay r = gs::replay(lv, d.swipes);
    EXPECT_EQ(r.result, gs::Result::won);
}

TEST(DesignAnalysis, StopsAtTheStateLimit) {
    gs::DesignOptions opt;
    opt.max_states = 2;
    const gs::Design d = gs::analyse_design(parsed("name: big\n---\n#####\n#@..#\n#0.0#\n#0.0#\n#####\n"), opt);
    EXPECT_EQ(d.verdict, gs::Verdict::too_large);
    EXPECT_NE(d.message.find("too large"), std::string::npos);
}

}  // namespace
