// The free-skin bar and the unlock offer on the reward screen: the bar fills
// by 25 per won level, a full bar brings the offer up on the next reward
// screen, the offer picks the first skin not owned (never one that does not
// exist), and both answers.
#include "game/rewards/reward_screen.h"
#include "game/rewards/unlock_offer.h"
#include "game/shop/card_parts.h"
#include "tests/rewards/reward_game.h"

#include <gtest/gtest.h>

using rewards_test::RewardGame;
using rewards_test::kScreen;

namespace {

// kScreen is an inline variable defined earlier, in the included header, so it is already built
// when these two paths are joined at start-up.
const std::string kOffer = kScreen + "/OfferLayer/Offer";
const std::string kUnlocked = kScreen + "/OfferLayer/Unlocked";

// Makes the starting values that RewardGame writes to the store before the level scene loads.
// owning({1, 2}, 100) gives pourcentage 100, skin1 1 and skin2 1; a skin left out gets no key, and
// the tests read such a key as 0.
std::map<std::string, int> owning(std::initializer_list<int> skins, int pourcentage) {
    std::map<std::string, int> v{{"pourcentage", pourcentage}};
    for (int n : skins) v["skin" + std::to_string(n)] = 1;
    return v;
}

// The previews of skins 1..11 that are on screen.
std::vector<int> previews_shown(ss::ObjectRef offer) {
    std::vector<int> out;
    // Counting upwards keeps the result sorted, and a second preview left on by mistake makes the
    // list longer than the one-element list a test compares it with.
    for (int n = 1; n <= 11; ++n)
        if (offer.find_child("Card/Skin" + std::to_string(n)).active_in_hierarchy()) out.push_back(n);
    return out;
}

}  // namespace

// The win that brings the store to 100 shows no offer yet. The next screen finds 100 there, shows
// the offer and sets the store back to 0, while its label and slider stay full; this is why the
// slider's expected value comes from the offer flag and not from stored_after. The win after that
// starts again at 25.
TEST(FreeSkinBar, FillsBy25PerWinAndAFullBarBringsTheOfferOnTheNextScreen) {
    struct Step { int stored_after; const char* percent; bool offer; };
    RewardGame g;  // one store across five won levels
    int level = 0;
    for (const Step& s : {Step{25, "25%", false}, Step{50, "50%", false}, Step{75, "75%", false},
                          Step{100, "100%", false}, Step{0, "100%", true}, Step{25, "25%", false}}) {
        SCOPED_TRACE(level);
        g.show_reward(50.0f);
        g.seconds(1.0f);  // the bar's fill
        EXPECT_EQ(g.store().get_int("pourcentage"), s.stored_after);
        EXPECT_EQ(g.text(kScreen + "/Progress/Percent"), s.percent);
        EXPECT_FLOAT_EQ(g.component<ss::ui::Slider>(kScreen + "/Progress/Bar").value,
                        s.offer ? 1.0f : float(s.stored_after) / 100.0f);
        EXPECT_EQ(g.shown(kOffer), s.offer);
        EXPECT_TRUE(g.shown(kScreen + "/Buttons/Next")) << "the offer lies over the buttons, it does not remove them";
        if (s.offer) {
            EXPECT_EQ(g.component<game::unlockskins>(kOffer).offered(), 1);
            ASSERT_TRUE(g.press(kOffer + "/Card/Claim"));
        }
        ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
        // The next button changes the level 2.2 s after the press. The loop needs the new level
        // scene in place before it shows another reward screen.
        g.seconds(2.4f);
        // EXPECT_EQ evaluates its arguments once, so the increment inside it raises the expected
        // level by exactly one per step.
        EXPECT_EQ(g.store().get_int("level"), ++level);
    }
    EXPECT_EQ(g.store().get_int("skin1"), 1);
    EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
}

TEST(FreeSkinBar, WithEverySkinOwnedTheOfferNeverComes) {
    RewardGame g(owning({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 100));
    g.show_reward(50.0f);
    g.seconds(1.0f);
    EXPECT_FALSE(g.shown(kOffer));
    // With no skin to offer the screen neither adds its 25, which would give 125, nor resets the
    // store to 0.
    EXPECT_EQ(g.store().get_int("pourcentage"), 100) << "the bar stays full";
    EXPECT_EQ(g.text(kScreen + "/Progress/Caption"), "Every skin is yours");
}

TEST(UnlockOffer, OffersTheFirstSkinNotOwned) {
    struct Case { std::map<std::string, int> values; int offered; };
    // The third case has a gap: with 1 to 4 and 6 owned the answer is 5, so the search takes the
    // lowest free number and not the one after the highest owned.
    for (const Case& c : {Case{owning({}, 100), 1}, Case{owning({1, 2, 3, 4}, 100), 5},
                          Case{owning({1, 2, 3, 4, 6}, 100), 5}, Case{owning({1, 2, 3, 4, 5, 6, 7, 8, 9}, 100), 10},
                          Case{owning({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100), 11}}) {
        SCOPED_TRACE(c.offered);
        RewardGame g(c.values);
        g.show_reward(50.0f);
        g.frames(2);  // the offer's own first frame follows the frame that showed it
        ASSERT_TRUE(g.shown(kOffer));
        EXPECT_EQ(g.component<game::unlockskins>(kOffer).offered(), c.offered);
        EXPECT_EQ(previews_shown(g.find(kOffer)), std::vector<int>{c.offered});
    }
}

TEST(UnlockOffer, ClaimingMarksTheSkinOwnedAndShowsTheUnlockedToastForTwoSeconds) {
    RewardGame g(owning({1, 2, 3, 4}, 100));
    g.show_reward(50.0f);
    g.frames(2);
    // Drops the sounds of the scene and the screen, so that the comparison below covers the claim
    // alone and also fails on an extra clip.
    g.played.clear();
    ASSERT_TRUE(g.press(kOffer + "/Card/Claim"));
    EXPECT_EQ(g.played, std::vector<std::string>{"openskin"});
    EXPECT_EQ(g.store().get_int("skin5"), 1);
    EXPECT_EQ(g.store().get_int("showskin5"), 0) << "only the owned flag: the skin shop marks its card later";
    EXPECT_EQ(g.store().get_int("coin"), 50) << "no coins are taken";
    EXPECT_FALSE(g.shown(kOffer));
    EXPECT_TRUE(g.shown(kUnlocked));
    // A scene load brings a new GameManager, so an unchanged handle later on shows that the claim
    // did not reload the level.
    const ss::Handle manager = game::GameManager::instance.handle();
    // The two waits lie on either side of 2.06 s: the toast is still up at 2.0 s and gone at 2.2
    // s.
    g.seconds(2.0f);
    EXPECT_TRUE(g.shown(kUnlocked));
    g.seconds(0.2f);
    EXPECT_FALSE(g.shown(kUnlocked)) << "the badge's pulse hides the toast after 2.06 s";
    EXPECT_TRUE(g.find(kUnlocked + "/Badge").alive());
    EXPECT_EQ(game::GameManager::instance.handle(), manager) << "no reload";
    EXPECT_EQ(g.store().get_int("level"), 0);
}

TEST(UnlockOffer, DecliningClearsTheBarAndGoesOnToTheNextLevel) {
    RewardGame g(owning({}, 100));
    g.store().set_int("level", 4);
    g.show_reward(100.0f);
    g.frames(2);
    // The store already reads 0 while an offer is up, so without this value the check for 0 below
    // would pass even if the decline cleared nothing.
    g.store().set_int("pourcentage", 60);  // whatever it holds now: the decline clears it
    const ss::Handle manager = game::GameManager::instance.handle();
    g.played.clear();
    ASSERT_TRUE(g.press(kOffer + "/Card/No"));
    EXPECT_EQ(g.played, std::vector<std::string>{"click"});
    // One frame is enough: a decline has none of the next button's 2.2 s wait.
    g.frames(1);
    EXPECT_EQ(g.store().get_int("pourcentage"), 0);
    EXPECT_EQ(g.store().get_int("skin1"), 0);
    EXPECT_EQ(g.store().get_int("level"), 5) << "a decline on the reward screen does not replay the level just won";
    EXPECT_NE(game::GameManager::instance.handle(), manager);
    EXPECT_EQ(g.store().get_int("coin"), 100);
}

TEST(UnlockOffer, AwayFromARewardScreenTheDeclineReloadsAndEveryOwnedSkinOffersNothing) {
    RewardGame g(owning({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0));
    // An offer panel of its own, straight under the canvas (no reward screen above it).
    ss::ObjectRef offer = g.find(kOffer);
    offer.set_parent(g.find("Canvas"), true);
    offer.set_active(true);
    g.frames(1);
    // The component is called directly, since after the move the path in kOffer no longer leads to
    // this panel. It belongs to the scene that btn_no reloads, so nothing reads it after the next
    // frame.
    auto& o = *offer.get<game::unlockskins>().get();
    EXPECT_EQ(o.offered(), 0);
    EXPECT_TRUE(previews_shown(offer).empty());
    o.btn_unlock();
    EXPECT_EQ(g.store().get_int("skin0"), 1) << "claiming with nothing on offer marks skin 0, which everyone has";
    const ss::Handle manager = game::GameManager::instance.handle();
    g.store().set_int("pourcentage", 40);
    o.btn_no();
    g.frames(1);
    EXPECT_EQ(g.store().get_int("pourcentage"), 0);
    EXPECT_EQ(g.store().get_int("level"), 0) << "only the reload";
    EXPECT_NE(game::GameManager::instance.handle(), manager);
}

// The offered skin's own model turns on the card, as in the skin shop; the UI
// is drawn over the scene, so nothing else of the UI is drawn while the
// offer is up, and all of it comes back with either answer.
TEST(UnlockOffer, ShowsTheSkinsTurningModelWithNothingDrawnOverIt) {
    for (const char* answer : {"/Card/Claim", "/Card/No"}) {
        SCOPED_TRACE(answer);
        RewardGame g(owning({1, 2}, 100));
        g.show_reward(50.0f);
        g.frames(2);
        ASSERT_TRUE(g.shown(kOffer));
        // This reference is used again after the answer. That works for the decline too, because
        // its reload needs a frame and none runs between the press and the checks.
        auto& offer = g.component<game::unlockskins>(kOffer);
        ASSERT_EQ(offer.offered(), 3);
        const std::string turn = kOffer + "/Card/Skin3/Turn";
        const float before = g.component<game::shop_preview>(turn).angle();
        g.seconds(0.5f);
        // Half a second at 70 degrees a second is 35 degrees; the tolerance of 2 covers one
        // frame's turn of 1.4 degrees.
        EXPECT_NEAR(g.component<game::shop_preview>(turn).angle() - before, 35.0f, 2.0f) << "it turns at 70 degrees a second";
        EXPECT_TRUE(g.find(turn).child(0).active_in_hierarchy()) << "the skin's model is there";
        EXPECT_GT(offer.put_away_count(), 20u);
        // Putting away switches off the drawing component and leaves the object active, so shown()
        // still holds for the video button below.
        EXPECT_FALSE(g.component<ss::ui::Label>(kScreen + "/Level").enabled) << "the screen's labels are put away";
        EXPECT_FALSE(g.component<ss::ui::Image>("Canvas/WinPanel").enabled) << "and the panel's backdrop";
        EXPECT_TRUE(g.shown(kScreen + "/Buttons/Video")) << "put away, not removed";
        EXPECT_TRUE(g.component<ss::ui::Label>(kOffer + "/Card/Title").enabled);
        ASSERT_TRUE(g.press(kOffer + answer));
        EXPECT_EQ(offer.put_away_count(), 0u);
        EXPECT_TRUE(g.component<ss::ui::Label>(kScreen + "/Level").enabled) << "back with the answer";
        EXPECT_TRUE(g.component<ss::ui::Image>("Canvas/WinPanel").enabled);
    }
}
