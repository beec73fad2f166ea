// The multiplier wheel: its needle swings over the four tagged segments of
// the reward screen's layout, and the ray from the needle's tip on the real
// collision world picks the segment whose factor makes the bonus label.
#include "engine/anim/tween.h"
#include "engine/physics/physics.h"
#include "game/rewards/wheel.h"
#include "tests/rewards/reward_game.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

#include <set>

using rewards_test::RewardGame;
using rewards_test::kScreen;

namespace {

const std::string kWheel = kScreen + "/WheelHolder/Wheel";

// Holds the needle over the middle of the segment tagged `tag` and runs a frame.
std::string bonus_on(RewardGame& g, const std::string& tag) {
    ss::ObjectRef needle = g.find(kWheel + "/muiten");
    ss::kill_tweens(needle);
    needle.set_rotation(g.find(kWheel + "/Segment" + tag).rotation());
    g.frames(1);
    return g.text(kWheel + "/Bonus");
}

}  // namespace

TEST(Wheel, EachSegmentShowsTheLevelsCoinsTimesItsFactorTruncated) {
    struct Case { float coins; const char* tag; const char* shown; };
    for (const Case& c : {Case{7, "1", "+10"}, Case{7, "2", "+14"}, Case{7, "3", "+21"}, Case{7, "4", "+35"},
                          Case{3, "1", "+4"}, Case{0, "1", "+0"}, Case{0, "2", "+0"}, Case{0, "3", "+0"},
                          Case{0, "4", "+0"}, Case{150, "4", "+750"}}) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins on segment " + c.tag);
        RewardGame g;
        g.show_reward(c.coins);
        EXPECT_EQ(bonus_on(g, c.tag), c.shown);
        EXPECT_EQ(g.component<game::wheellScore>(kWheel).rewardScores, std::stoi(c.shown + 1));
        EXPECT_EQ(g.store().get_int("coin"), int(c.coins)) << "the bonus is shown, never paid";
    }
}

TEST(Wheel, ARayThatLeavesEverySegmentKeepsTheLastBonus) {
    RewardGame g;
    g.show_reward(7.0f);
    EXPECT_EQ(bonus_on(g, "4"), "+35");
    ss::ObjectRef needle = g.find(kWheel + "/muiten");
    for (float off_fan : {90.0f, -90.0f, 180.0f}) {
        needle.set_rotation(ss::quat_from_euler({0, 0, off_fan}));
        g.frames(1);
        EXPECT_EQ(g.text(kWheel + "/Bonus"), "+35") << off_fan;
    }
    // The ray reaches 20 units: a segment moved further back is out of reach.
    EXPECT_EQ(bonus_on(g, "1"), "+10");
    g.find(kWheel + "/Segment2").get<ss::BoxCollider>()->center.z = 30.0f;
    g.engine().service<ss::PhysicsWorld>()->refresh();
    EXPECT_EQ(bonus_on(g, "2"), "+10");
}

TEST(Wheel, TheNeedleSwingsBetweenItsStartAndMinus70AndTheBonusFollowsIt) {
    RewardGame g;
    g.show_reward(10.0f);
    ss::ObjectRef needle = g.find(kWheel + "/muiten");
    std::set<std::string> seen;
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 100; ++i) {  // two whole swings
        g.frames(1);
        const float z = needle.euler_angles().z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
        seen.insert(g.text(kWheel + "/Bonus"));
    }
    EXPECT_NEAR(lo, -70.0f, 0.5f);
    EXPECT_NEAR(hi, 70.0f, 0.5f);
    EXPECT_EQ(seen, (std::set<std::string>{"+15", "+20", "+30", "+50"})) << "every segment passes under the tip";
    EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
}

// A wheel built in code on a bare engine with a collision world.
struct BareWheel {
    ss::Engine e{[] { ss::EngineDef c; c.fixed_frame = 0.02f; return c; }()};
    ss::TweenSystem tweens{e};
    std::unique_ptr<ss::PhysicsWorld> world = std::make_unique<ss::PhysicsWorld>(e);
    ss::ObjectRef wheel = e.create_object("Wheel");
    game::wheellScore* score = nullptr;
    ss::ObjectRef label_obj = e.create_object("Bonus");
    ss::ObjectRef player = e.create_object("Player");

    BareWheel() {
        e.add_system(world.get());
        auto pc = player.add<game::PlayerControl>();
        pc->enabled = false;
        pc->scorescoins = 7.0f;
        game::PlayerControl::instance = pc;
        auto label = label_obj.add<ss::ui::Label>();
        label->text = "?";
        score = wheel.add<game::wheellScore>().get();
        score->rewardScore = label;
        ss::ObjectRef seg = e.create_object("Segment", wheel);
        seg.set_tag("3");
        seg.set_local_position({0, 10, 10});
        seg.add<ss::BoxCollider>()->size = {10, 10, 2};
    }
    ~BareWheel() { e.remove_system(world.get()); }
    std::string text() { return label_obj.get<ss::ui::Label>()->text; }
};

TEST(Wheel, WithoutNeedleOrTipTheLabelKeepsItsTextAndTheFaultIsLoggedOnce) {
    {
        BareWheel b;  // no child named muiten
        LogCapture log;
        b.e.frames(20, 0.02f);
        EXPECT_EQ(b.text(), "?");
        EXPECT_EQ(b.e.errors_caught(), 1u) << "one line, not one per frame";
        EXPECT_TRUE(log.has("no child named muiten")) << log.text();
    }
    {
        BareWheel b;
        ss::ObjectRef needle = b.e.create_object("muiten", b.wheel);  // no tip
        LogCapture log;
        b.e.frames(10, 0.02f);
        EXPECT_EQ(b.text(), "?");
        EXPECT_LT(needle.euler_angles().z, -10.0f) << "it swings all the same";
        size_t lines = 0;
        for (size_t at = 0; (at = log.text().find("has no tip", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, 1u) << log.text();
    }
    {
        BareWheel b;
        ss::ObjectRef needle = b.e.create_object("muiten", b.wheel);
        b.e.create_object("Tip", needle).set_local_position({0, 10, 0});
        b.e.frames(1, 0.02f);
        EXPECT_EQ(b.text(), "+21") << "with a tip the same wheel works";
    }
}

namespace {

// The segment a player sees under the needle: the card whose angle is
// nearest the needle's drawn angle; empty in the narrow band halfway
// between two cards, where either may be meant.
std::string card_under(RewardGame& g, float needle_z) {
    std::string best;
    float d1 = 1e9f, d2 = 1e9f;
    for (const char* tag : {"1", "2", "3", "4"}) {
        const float d = std::fabs(g.find(kWheel + "/Segment" + tag).euler_angles().z - needle_z);
        if (d < d1) { d2 = d1; d1 = d; best = tag; }
        else d2 = std::min(d2, d);
    }
    return d2 - d1 < 3.0f ? std::string() : best;
}

}  // namespace

TEST(Wheel, TheBonusShownIsTheOneOfTheCardDrawnUnderTheNeedle) {
    // At the game's fixed 50 frames a second and at a slow machine's 15.
    for (float dt : {0.02f, 1.0f / 15.0f}) {
        RewardGame g;
        g.show_reward(10.0f);
        ss::ObjectRef needle = g.find(kWheel + "/muiten");
        const std::map<std::string, std::string> bonus{{"1", "+15"}, {"2", "+20"}, {"3", "+30"}, {"4", "+50"}};
        int checked = 0;
        for (int i = 0; i < int(2.0f / dt); ++i) {
            g.engine().frame(dt);
            const std::string card = card_under(g, needle.euler_angles().z);
            if (card.empty() || i < 2) continue;
            ++checked;
            EXPECT_EQ(g.text(kWheel + "/Bonus"), bonus.at(card))
                << "frame " << i << " at " << dt << " s a frame, needle at " << needle.euler_angles().z << " degrees";
        }
        EXPECT_GT(checked, int(1.0f / dt));
    }
}
