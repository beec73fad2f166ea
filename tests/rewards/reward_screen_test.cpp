// The reward screen on the win panel of the real level scene: its labels,
// its two ways to the next level (the next button with or without an
// interstitial, the rewarded video completed, closed early or unavailable),
// and the level moving on exactly once.
#include "game/rewards/reward_screen.h"
#include "tests/rewards/reward_game.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

using rewards_test::RewardGame;
using rewards_test::kScreen;

namespace {

// The coins a player has after the screen's level change: the level start
// of the next level clears the level's score, nothing else is paid.
void expect_next_level(RewardGame& g, int level, int coin, ss::Handle old_manager) {
    // Call this once the new level scene is up. `coin` is the total after the win was booked, for
    // example 100 before plus 150 won gives 250.
    EXPECT_EQ(g.store().get_int("level"), level);
    // old_manager has to be taken before the press that leads here; a handle taken after the load
    // would equal the current one.
    EXPECT_NE(game::GameManager::instance.handle(), old_manager) << "the level scene was loaded again";
    EXPECT_EQ(g.store().get_int("coin"), coin) << "no coins are added on the way";
    EXPECT_EQ(g.store().get_float("scorecoin"), 0.0f) << "the next level starts with no score";
    EXPECT_FALSE(g.shown("Canvas/WinPanel"));
    // The stored level counts from 0 and the label from 1, so a stored 4 reads "Level 5".
    EXPECT_EQ(g.text("Canvas/TopBar/Level"), "Level " + std::to_string(level + 1));
}

}  // namespace

TEST(RewardScreen, LabelsShowTheStoredLevelCoinsAndMultiplier) {
    struct Case { int level; int coin_before; float score; const char* level_text; const char* multiplier; };
    // The multiplier is the level's coins divided by 50, written without trailing zeros: 120 gives
    // X2.4, 7 gives X0.14 and 250 gives X5.
    for (const Case& c : {Case{0, 0, 0.0f, "LEVEL 1", "X0"}, Case{2, 230, 120.0f, "LEVEL 3", "X2.4"},
                          Case{7, 10, 125.0f, "LEVEL 8", "X2.5"}, Case{0, 0, 7.0f, "LEVEL 1", "X0.14"},
                          Case{41, 5000, 250.0f, "LEVEL 42", "X5"}}) {
        SCOPED_TRACE(c.level_text + std::string(" ") + c.multiplier);
        RewardGame g({{"level", c.level}, {"coin", c.coin_before}});
        g.show_reward(c.score);
        const int total = c.coin_before + int(c.score);
        EXPECT_EQ(g.text(kScreen + "/Level"), c.level_text);
        // The win is already in the store, so the label has to start from the stored total less
        // the level's coins: 350 - 120 = 230 in the second case.
        EXPECT_EQ(g.text(kScreen + "/Total/Value"), std::to_string(c.coin_before)) << "the total counts up from before this level";
        EXPECT_EQ(g.text(kScreen + "/Row/Multiplier/Text"), c.multiplier);
        EXPECT_FALSE(g.shown(kScreen + "/Buttons/Next")) << "the next button waits 0.1 s";
        ss::ObjectRef burst = g.find(kScreen + "/CoinsAnim");
        int coins = 0;
        // The comparison adds 1 or 0, so children of the burst with another name do not count.
        for (int i = 0; i < burst.child_count(); ++i) coins += burst.child(i).name() == "Coin";
        EXPECT_EQ(coins, 15) << "15 coin copies wait under the hidden burst";
        // active_self reads the burst's own flag, so this cannot pass merely because a parent is
        // hidden.
        EXPECT_FALSE(burst.active_self());
        // The total changes in the store before animfill runs: it shows the new one.
        g.store().set_int("coin", total + 40);
        g.seconds(0.1f);
        EXPECT_TRUE(g.shown(kScreen + "/Buttons/Next"));
        int last = c.coin_before;
        // 70 frames are 1.4 s, long enough for the count to finish. In the second case the label
        // climbs from 230 to 390, which is 230 + 120 + 40.
        for (int f = 0; f < 70; ++f) {  // the count: never down, never past the stored total
            g.frames(1);
            const int v = std::stoi(g.text(kScreen + "/Total/Value"));
            EXPECT_GE(v, last);
            EXPECT_LE(v, total + 40);
            last = v;
        }
        EXPECT_EQ(g.text(kScreen + "/Total/Value"), std::to_string(total + 40)) << "the total read at the refresh";
        EXPECT_EQ(g.text(kScreen + "/Row/Score"), std::to_string(int(c.score))) << "the level's coins, counted up";
        EXPECT_EQ(g.store().get_int("level"), c.level) << "the screen alone changes nothing";
        EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
    }
}

TEST(RewardScreen, NextButtonStartsTheNextLevelAfter2Point2SecondsWithOrWithoutAnInterstitial) {
    for (bool available : {true, false}) {
        SCOPED_TRACE(available ? "interstitial available" : "ads off");
        RewardGame g({{"level", 3}, {"coin", 100}}, available);
        g.show_reward(150.0f);
        // The next button appears after 0.1 s, and press() returns false for a hidden button.
        g.seconds(0.2f);
        const ss::Handle manager = game::GameManager::instance.handle();
        g.played.clear();
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
        // The request is counted in both passes, with ads off as well; what differs is whether a
        // card comes up.
        EXPECT_EQ(g.ads().count(ss::AdCall::Kind::Interstitial), 1);
        EXPECT_EQ(bool(g.ads().card()), available) << "the interstitial is up only when available";
        EXPECT_TRUE(g.find(kScreen + "/CoinsAnim").active_self());
        EXPECT_EQ(g.played_count("button"), 1);
        // The waits of 2.1 s and 0.2 s lie on either side of the 2.2 s delay. The card is never
        // closed here, so the level change cannot depend on it.
        g.seconds(2.1f);
        EXPECT_EQ(g.store().get_int("level"), 3) << "nothing waits for the interstitial, but the level waits 2.2 s";
        g.seconds(0.2f);
        expect_next_level(g, 4, 250, manager);
        EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
    }
}

TEST(RewardScreen, APressTwiceNeverSkipsALevel) {
    for (int gap : {0, 3}) {  // frames between the presses: the same frame, or a later one
        SCOPED_TRACE(gap);
        RewardGame g({{"level", 0}});
        g.show_reward(100.0f);
        g.seconds(0.2f);
        const ss::Handle manager = game::GameManager::instance.handle();
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
        g.frames(gap);
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
        // Counted from the second press, 2.6 s is past the 2.2 s delay of either press, so a
        // second level step would have happened by now. The extra second below catches a later
        // one.
        g.seconds(2.6f);
        expect_next_level(g, 1, 100, manager);
        g.seconds(1.0f);
        EXPECT_EQ(g.store().get_int("level"), 1);
    }
}

TEST(RewardScreen, RewardedVideoCompletedClosedEarlyOrUnavailable) {
    enum class Video { completed, closed, unavailable };
    for (Video v : {Video::completed, Video::closed, Video::unavailable}) {
        SCOPED_TRACE(int(v));
        // The unavailable case is made by switching ads off; the other two start the same video
        // and differ in how it ends.
        RewardGame g({{"level", 5}, {"coin", 20}}, v != Video::unavailable);
        LogCapture log;
        g.show_reward(50.0f);
        g.seconds(0.2f);
        const ss::Handle manager = game::GameManager::instance.handle();
        g.played.clear();
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Video"));
        // The video is requested even when none is available, and the press asks for no
        // interstitial beside it.
        EXPECT_EQ(g.ads().count(ss::AdCall::Kind::RewardedVideo), 1);
        EXPECT_EQ(g.ads().count(ss::AdCall::Kind::Interstitial), 0);
        g.seconds(0.9f);
        EXPECT_FALSE(g.find(kScreen + "/CoinsAnim").active_self());
        g.seconds(0.2f);
        EXPECT_TRUE(g.find(kScreen + "/CoinsAnim").active_self()) << "the burst comes 1 s after the press, whatever the video does";
        EXPECT_EQ(g.played_count("button"), 1);
        if (v == Video::completed) {
            // 0.9 + 0.2 + 4.1 = 5.2 s since the press, just past the end of the 5 s video. The
            // level has then changed and the old screen is gone, so the loop skips the checks
            // below, which need it.
            g.seconds(4.1f);  // the 5 s video runs to its end
            EXPECT_TRUE(log.has("Closed rewarded from: simulated -> Completed True")) << log.text();
            expect_next_level(g, 6, 70, manager);
            continue;
        }
        if (v == Video::closed) {
            // Closed 1.1 s into the 5 s video. With ads off there is no card to close, and the
            // answer "Completed False" comes without one.
            ASSERT_TRUE(g.ads().close_card());
        }
        g.seconds(0.5f);
        EXPECT_TRUE(log.has("Closed rewarded from: simulated -> Completed False")) << log.text();
        EXPECT_EQ(g.store().get_int("level"), 5) << "no level step without a completed video";
        EXPECT_EQ(game::GameManager::instance.handle(), manager) << "the screen stays";
        EXPECT_TRUE(g.shown(kScreen + "/Buttons/Next"));
        // The next button still works.
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
        // An uncompleted video must leave the level step unused, or this press would have no
        // effect. The coins stay at 20 + 50 = 70.
        g.seconds(2.3f);
        expect_next_level(g, 6, 70, manager);
        EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
    }
}

TEST(RewardScreen, AVideoAnswerAfterTheLevelChangedChangesNothing) {
    RewardGame g({{"level", 2}});
    LogCapture log;
    g.show_reward(100.0f);
    g.seconds(0.2f);
    const ss::Handle manager = game::GameManager::instance.handle();
    // A headless press reaches the next button under the video's card; its
    // 2.2 s are over long before the 5 s video.
    ASSERT_TRUE(g.press(kScreen + "/Buttons/Video"));
    ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
    g.seconds(2.4f);
    expect_next_level(g, 3, 100, manager);
    // 2.4 + 3.5 = 5.9 s since the press. The video runs on across the scene load, so its answer
    // arrives when the screen that asked for it no longer exists.
    g.seconds(3.5f);
    EXPECT_TRUE(log.has("closed after its reward screen was gone")) << log.text();
    EXPECT_EQ(g.store().get_int("level"), 3) << "the completed video of the old screen is not a second step";
    EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
}

TEST(RewardScreen, AnAnswerInTheFrameOfTheLevelChangeIsNoSecondStep) {
    RewardGame g({{"level", 0}});
    g.show_reward(100.0f);
    g.frames(1);
    // No frame runs between the calls on this reference, so the old screen is still there when the
    // answer comes. The first step_level() takes the screen's single step, and both the completed
    // video and the second call must find it taken.
    auto& screen = g.component<game::rewardsystem>(kScreen);
    EXPECT_TRUE(screen.step_level());
    screen.CompleteMethod(true, "test");
    EXPECT_FALSE(screen.step_level());
    // Lets the level change go through, so that a second step would show in the store as 2.
    g.frames(2);
    EXPECT_EQ(g.store().get_int("level"), 1);
}
