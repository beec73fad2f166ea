// Pictures of the reward screen in a hidden 540x960 window under a virtual
// X server (Mesa's software GL), at the moments a player sees: the level's
// coins counting up while the pooled coins fly into the total, the screen
// ready with its buttons, the burst of coins after the next button, and the
// unlock offer. The PNG files stay in the build folder to be looked at; the
// test checks the pictures differ where things move.
#include "app/window.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "tests/rewards/reward_game.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

namespace {

using rewards_test::RewardGame;
using rewards_test::kScreen;

using test_support::Picture;

struct Shooter {
    app::GameWindow window{540, 960, true};
    std::vector<ss::InputEvent> ignored;
    void run(RewardGame& g, float seconds) {
        for (int i = 0; i < int(seconds / rewards_test::kDt + 0.5f); ++i) {
            window.pump(ignored);
            g.frames(1);
        }
    }
    Picture shot(RewardGame& g, const std::string& file) { return test_support::shoot(window, g.engine(), file); }
};

float distance(ss::vec3 a, ss::vec3 b) { return glm::length(a - b); }

TEST(RewardPictures, CountingFlyingReadyAndTheOffer) {
    ss::init_log("warn");
    Shooter s;
    {
        // Ads off, so that no interstitial covers the coins after the next button.
        RewardGame g({{"level", 4}, {"coin", 1180}, {"pourcentage", 50}}, false);
        s.run(g, 0.5f);
        g.show_reward(150.0f);
        s.run(g, 0.3f);
        const Picture counting = s.shot(g, "reward_counting.png");
        EXPECT_NE(g.text(kScreen + "/Row/Score"), "150") << "still counting";
        s.run(g, 1.2f);
        const Picture ready = s.shot(g, "reward_ready.png");
        EXPECT_EQ(g.text(kScreen + "/Row/Score"), "150");
        // The counting number and the pooled coins around it change the row of the level's coins.
        EXPECT_GT(distance(counting.mean(0.2f, 0.38f, 0.6f, 0.48f), ready.mean(0.2f, 0.38f, 0.6f, 0.48f)), 0.01f);
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
        s.run(g, 0.7f);
        const Picture spreading = s.shot(g, "reward_coins_spread.png");
        s.run(g, 0.55f);
        s.shot(g, "reward_coins_flying.png");
        // Around the level's coins the spreading coins add gold.
        const ss::vec3 a = ready.mean(0.2f, 0.44f, 0.8f, 0.56f), b = spreading.mean(0.2f, 0.44f, 0.8f, 0.56f);
        EXPECT_GT(b.x + b.y - 2.0f * b.z, a.x + a.y - 2.0f * a.z) << "gold coins in the spread";
    }
    {
        RewardGame g({{"level", 9}, {"coin", 60}, {"pourcentage", 100}, {"skin1", 1}, {"skin2", 1}});
        s.run(g, 0.5f);
        g.show_reward(100.0f);
        s.run(g, 0.6f);
        s.shot(g, "reward_offer.png");
        ASSERT_TRUE(g.press(kScreen + "/OfferLayer/Offer/Card/Claim"));
        s.run(g, 0.5f);
        s.shot(g, "reward_unlocked.png");
    }
}

}  // namespace
