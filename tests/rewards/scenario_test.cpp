// A whole turn of the game: level 1 won by the solver's swipes through the
// real swipe input, the win panel with its reward screen, the next button,
// and the start of level 2, with the stored "level", "coin" and "scorecoin"
// checked at each stage.
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"
#include "game/levels/play_driver.h"
#include "game/levels/solver.h"
#include "game/rewards/number_format.h"
#include "tests/rewards/reward_game.h"

#include <gtest/gtest.h>

using rewards_test::RewardGame;
using rewards_test::kScreen;

TEST(Scenario, AWonLevelThroughTheRewardScreenToTheNextLevelsStart) {
    const std::string file = rewards_test::kAssets + "/levels/01_first_slide.level";
    const game::level::LevelFile lv = game::level::parse_level(game::level::read_text_file(file)).level;
    const game::solve::Solution s = game::solve::solve(lv);
    ASSERT_EQ(s.verdict, game::solve::Verdict::winnable);
    std::string bad;
    std::string spaced;
    for (char c : s.swipes) spaced += std::string(1, c) + " ";
    const auto swipes = game::parse_swipes(spaced, bad);
    ASSERT_TRUE(swipes) << bad;

    RewardGame g({{"coin", 40}});
    EXPECT_EQ(g.store().get_int("level"), 0);
    EXPECT_EQ(g.store().get_float("scorecoin"), 0.0f) << "the level start clears the score";
    game::PlayDriverOptions opt;
    opt.settle_seconds = 0.5f;
    game::PlayDriver driver(g.engine(), g.input, rewards_test::kDt, opt);
    driver.start();
    driver.play(*swipes);
    ASSERT_EQ(driver.report().outcome, "won");
    const float score = g.store().get_float("scorecoin");
    ASSERT_GT(score, 0.0f) << "the finish booked the level's coins";
    EXPECT_EQ(g.store().get_int("coin"), 40 + int(score));
    EXPECT_FALSE(g.shown("Canvas/WinPanel"));

    g.seconds(3.5f);  // the win panel comes 3.5 s after the win
    ASSERT_TRUE(g.shown(kScreen));
    g.seconds(1.2f);
    EXPECT_EQ(g.text(kScreen + "/Level"), "LEVEL 1");
    EXPECT_EQ(g.text(kScreen + "/Total/Value"), std::to_string(40 + int(score)));
    EXPECT_EQ(g.text(kScreen + "/Row/Score"), std::to_string(int(score)));
    EXPECT_EQ(g.text(kScreen + "/Row/Multiplier/Text"), "X" + game::float_label(score / 50.0f));
    EXPECT_EQ(g.store().get_int("pourcentage"), 25);

    // The next button, pressed through the pointer as a player does.
    ss::ui::UiSystem& ui = *g.engine().service<ss::ui::UiSystem>();
    const ss::vec2 at = ui.screen_centre(g.find(kScreen + "/Buttons/Next"));
    const uint64_t f = g.engine().time().frame + 1;
    g.input.press(f, at);
    g.input.release(f + 1, at);
    g.frames(2);
    EXPECT_TRUE(g.find(kScreen + "/CoinsAnim").active_self()) << "the press reached the next button";
    EXPECT_EQ(g.ads().count(ss::AdCall::Kind::Interstitial), 1);
    g.ads().close_card();
    g.seconds(2.3f);
    EXPECT_EQ(g.store().get_int("level"), 1);
    EXPECT_EQ(g.text("Canvas/TopBar/Level"), "Level 2") << "level 2 has started";
    EXPECT_EQ(g.store().get_float("scorecoin"), 0.0f);
    EXPECT_EQ(g.store().get_int("coin"), 40 + int(score)) << "the coins were booked once, at the finish";
    EXPECT_FALSE(g.shown("Canvas/WinPanel"));
    EXPECT_TRUE(g.shown("Canvas/Swipe")) << "the new level waits for its first swipe";
    EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
}
