// The solver's answers checked by the real game: the shortest win of every
// shipped level, played through `slidestack play`, wins with the cubes, gaps
// and coins the solver's model counted; one swipe short of it the game is
// still playing with the character where the model put it. A planted level
// that the solver calls unwinnable loses where the model says it does.
#include "game/levels/level_compiler.h"
#include "game/levels/solver.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace gs = game::solve;

using gs::spaced;

struct Replay : ::testing::Test {
    test_support::TempDir dir{"slidestack-replay"};

    // The game's outcome of `swipes` on `file`; fails the test when play does.
    nlohmann::json play(const std::string& file, const std::string& swipes) {
        const test_support::CommandResult r =
            test_support::run_slidestack({"play", file, "--swipes", spaced(swipes), "--json"}, dir.path());
        EXPECT_EQ(r.code, 0) << file << ": " << r.err;
        return nlohmann::json::parse(r.out, nullptr, false);
    }

    // The game and the model agree on where a swipe sequence leaves the character.
    void expect_same(const std::string& what, const nlohmann::json& j, const gs::Replay& m, const game::level::LevelFile& lv) {
        ASSERT_TRUE(j.is_object()) << what;
        EXPECT_EQ(j["outcome"], gs::result_name(m.result)) << what;
        EXPECT_EQ(j["stack"], m.stack) << what;
        EXPECT_EQ(j["cubes_collected"], m.cubes) << what;
        EXPECT_EQ(j["gaps_filled"], m.gaps) << what;
        if (m.result == gs::Result::playing) {
            ASSERT_TRUE(j["cell"].is_object()) << what << ": not on a cell centre";
            EXPECT_EQ(j["cell"]["line"], lv.first_grid_line + m.cell.row) << what;
            EXPECT_EQ(j["cell"]["col"], m.cell.col + 1) << what;
        }
    }
};

std::vector<std::string> shipped_levels() {
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(fs::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels"))
        if (f.path().extension() == ".level") files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// One test per shipped level, so that they run side by side.
struct ShippedReplay : Replay, ::testing::WithParamInterface<std::string> {};

TEST_P(ShippedReplay, TheSolverSolutionWinsInTheGame) {
    const fs::path f = fs::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels" / GetParam();
    const game::level::LevelFile lv = game::level::parse_level(game::level::read_text_file(f.string())).level;
    const std::string name = GetParam() + " (\"" + lv.name + "\")";
    const gs::Solution s = gs::solve(lv);
    ASSERT_EQ(s.verdict, gs::Verdict::winnable) << name;

    const gs::Replay won = gs::replay(lv, s.swipes);
    const nlohmann::json j = play(f.string(), s.swipes);
    expect_same(name + " after " + s.swipes, j, won, lv);
    EXPECT_EQ(j["swipes"]["played"], s.par()) << name;
    EXPECT_EQ(j["scorecoin"], std::trunc(won.coins)) << name;

    const std::string before = s.swipes.substr(0, s.swipes.size() - 1);
    expect_same(name + " after " + before, play(f.string(), before), gs::replay(lv, before), lv);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedReplay, ::testing::ValuesIn(shipped_levels()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param.substr(0, i.param.find('.'));
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(ShippedLevelList, HoldsAtLeastThirtyLevels) { EXPECT_GE(shipped_levels().size(), 30u); }

TEST_F(Replay, IceStopsSlidesUntilAClearingCubeCarriedPastItMeltsIt) {
    const std::string file = std::string(SLIDESTACK_SOURCE_DIR) + "/tests/levels/fixtures/melt.level";
    const game::level::LevelFile lv = game::level::parse_level(game::level::read_text_file(file)).level;
    // Without the clearing cube the ice holds; with it, the slide up melts
    // the ice ahead and stops, and the next one runs up the road.
    for (const char* swipes : {"D R U U", "R D L U", "R D L U U"})
        expect_same(file + " after " + swipes, play(file, swipes), gs::replay(lv, swipes), lv);
    EXPECT_EQ(gs::replay(lv, "R D L U U").result, gs::Result::won);
    EXPECT_EQ(gs::replay(lv, "D R U U").result, gs::Result::playing);
}

TEST_F(Replay, APlantedUnwinnableLevelLosesWhereTheModelSays) {
    const std::string file = std::string(SLIDESTACK_SOURCE_DIR) + "/tests/levels/fixtures/unwinnable.level";
    const game::level::LevelFile lv = game::level::parse_level(game::level::read_text_file(file)).level;
    EXPECT_EQ(gs::solve(lv).verdict, gs::Verdict::unwinnable);
    for (const char* swipes : {"U", "L U", "R D U"}) {
        const gs::Replay m = gs::replay(lv, swipes);
        EXPECT_EQ(m.result, gs::Result::lost) << swipes;
        expect_same(std::string("unwinnable.level after ") + swipes, play(file, swipes), m, lv);
    }
}

}  // namespace
