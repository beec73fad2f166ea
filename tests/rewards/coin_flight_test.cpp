// Coins in flight: the reward screen's burst of 15 (spread 0-1 s, flight
// 1-1.7 s, gone, "Coin" on arrival), moveCoin's spread range and its missing
// target, Instan_Coin's chain of copies, and the pool that never grows.
#include "engine/anim/tween.h"
#include "game/feedback/sound_manager.h"
#include "game/rewards/coin_flight.h"
#include "game/screens/ingame_screens.h"
#include "tests/rewards/reward_game.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

using rewards_test::RewardGame;
using rewards_test::kScreen;

namespace game { void register_rewards(ss::Registry& r); }

namespace {

// Looks at direct children in child order and matches the whole name, so a sibling called
// TagetCoin is not taken for a coin. The list is a snapshot: its refs can still be asked about a
// coin after that coin has left the parent.
std::vector<ss::ObjectRef> coins_under(ss::ObjectRef parent, const std::string& name) {
    std::vector<ss::ObjectRef> out;
    for (int i = 0; i < parent.child_count(); ++i)
        if (parent.child(i).name() == name) out.push_back(parent.child(i));
    return out;
}

// The point is in the coin's parent space. y and z must be whole numbers, while x has no such
// check and may be fractional.
void expect_in_spread(ss::vec3 p) {
    EXPECT_GE(p.x, -170.0f);
    EXPECT_LE(p.x, 76.6f);
    EXPECT_GE(p.y, -100.0f);
    EXPECT_LE(p.y, 4.0f);
    EXPECT_GE(p.z, -126.0f);
    EXPECT_LE(p.z, -65.0f);
    EXPECT_EQ(p.y, std::floor(p.y)) << "y is a whole number";
    EXPECT_EQ(p.z, std::floor(p.z)) << "z is a whole number";
}

// A bare engine with tweens and a sound manager whose plays are counted.
struct Bare {
    // Declared before the tween system, which takes the engine in its constructor; members are
    // built in this order and destroyed in reverse.
    ss::Engine e{[] { ss::EngineDef c; c.fixed_frame = 0.02f; return c; }()};
    ss::TweenSystem tweens{e};
    Bare() {
        game::register_rewards(e.registry());
        auto sm = std::make_unique<game::SoundManager>();
        sm->sounds.push_back({"Coin", 1.0f, ss::ClipRef{"Coin"}, 1.0f, {}});
        e.add_component(e.create_object("SoundManager"), std::move(sm));
    }
};

}  // namespace

TEST(CoinFlight, TheBurstSpreadsForOneSecondFliesToTheCounterAndIsGoneAt1Point7) {
    RewardGame g;
    g.show_reward(100.0f);
    g.seconds(2.0f);  // the pooled coins of the screen's start have arrived
    ss::ObjectRef burst = g.find(kScreen + "/CoinsAnim");
    const ss::vec3 target = g.find(kScreen + "/CoinsAnim/TagetCoin").local_position();
    std::vector<ss::ObjectRef> coins = coins_under(burst, "Coin");
    ASSERT_EQ(coins.size(), 15u);
    for (ss::ObjectRef c : coins) EXPECT_EQ(c.local_position(), ss::vec3(0.0f)) << "copies start on the burst's spot";
    ASSERT_TRUE(g.press(kScreen + "/Buttons/Next"));
    // Drops the sounds played so far, so that the counts below start at zero for this burst.
    g.played.clear();
    g.frames(1);  // the coins' first frame
    g.seconds(0.5f);
    std::vector<ss::vec3> spread;
    for (ss::ObjectRef c : coins) {
        const ss::vec3 p = c.get<game::moveCoin>()->spread_point();
        spread.push_back(p);
        expect_in_spread(p);
        const ss::vec3 now = c.local_position();
        // The coins start at local zero, so length(p) is the whole way out. Since z is at most
        // -65, that way is at least 65 long and the lower bound of 1 below has real room.
        EXPECT_LT(glm::length(now - p), glm::length(p)) << "on its way out";
        EXPECT_GT(glm::length(now - p), 1.0f);
    }
    g.seconds(0.48f);  // the end of the spread
    // 0.98 s after the first frame, one frame before the spread ends, hence a tolerance of half a
    // unit and not equality.
    for (size_t i = 0; i < coins.size(); ++i) EXPECT_LT(glm::length(coins[i].local_position() - spread[i]), 0.5f);
    // 0.98 + 0.38 = 1.36 s, which is 0.36 s into a flight of 0.7 s.
    g.seconds(0.38f);  // half-way through the flight: nearer the counter, not there yet
    for (size_t i = 0; i < coins.size(); ++i) {
        const float left = glm::length(coins[i].local_position() - target);
        EXPECT_LT(left, glm::length(spread[i] - target));
        EXPECT_GT(left, 1.0f);
    }
    EXPECT_EQ(g.played_count("Coin"), 0);
    // All 15 arrive in one frame.
    int frame_of_arrival = -1;
    // Steps one frame at a time and stops at the first sound. From 1.36 s, arrival at 1.7 s takes
    // 17 frames, so f is 16; the limit of 30 frames ends the loop if no coin arrives.
    for (int f = 0; f < 30 && frame_of_arrival < 0; ++f) {
        g.frames(1);
        if (g.played_count("Coin") > 0) frame_of_arrival = f;
    }
    // The loop stopped on the first frame with a sound, so a count of 15 here means that the coins
    // arrived together.
    EXPECT_EQ(g.played_count("Coin"), 15);
    // f counts from 0, so f + 1 frames have run. The tolerance is two frames of 0.02 s plus a
    // little for rounding.
    EXPECT_NEAR(0.98f + 0.38f + 0.02f * float(frame_of_arrival + 1), 1.7f, 0.041f);
    g.frames(1);
    EXPECT_TRUE(coins_under(burst, "Coin").empty()) << "every coin destroyed itself";
    EXPECT_EQ(g.engine().errors_caught(), 0u) << g.engine().last_error();
}

TEST(CoinFlight, SpreadPointsStayInTheirRangeAndReachItsRightEdge) {
    Bare b;
    ss::ObjectRef target = b.e.create_object("TagetCoin");
    target.set_local_position({500, 500, 0});
    ss::ObjectRef holder = b.e.create_object("Holder");
    std::vector<ss::ObjectRef> coins;
    // Many draws are needed because the check on max_x wants a point in the narrow strip between
    // 75 and 76.6.
    for (int i = 0; i < 400; ++i) {
        ss::ObjectRef c = b.e.create_object("Coin", holder);
        c.add<game::moveCoin>();
        coins.push_back(c);
    }
    b.e.frames(1, 0.02f);
    float max_x = -1e9f;
    for (ss::ObjectRef c : coins) {
        expect_in_spread(c.get<game::moveCoin>()->spread_point());
        max_x = std::max(max_x, c.get<game::moveCoin>()->spread_point().x);
    }
    // With the frame above this makes 50 frames, 1 s in all; the 40 frames further down bring it
    // to 1.8 s, past the 1.7 s at which a coin is gone.
    b.e.frames(49, 0.02f);
    EXPECT_GT(max_x, 75.0f);
    EXPECT_EQ(coins[0].get<game::moveCoin>()->tagets(), ss::vec3(500, 500, 0));
    target.set_local_position({0, 0, 0});  // a target that moves is not followed
    b.e.frames(40, 0.02f);
    for (ss::ObjectRef c : coins) EXPECT_FALSE(c.alive()) << "gone 1.7 s after their first frame";
}

TEST(CoinFlight, WithoutATargetACoinSpreadsAndStays) {
    Bare b;
    LogCapture log;
    ss::ObjectRef c = b.e.create_object("Coin");
    c.add<game::moveCoin>();
    // 3 s is well past the 1.7 s a coin with a target lives, so a coin still alive here has not
    // flown.
    b.e.frames(150, 0.02f);
    ASSERT_TRUE(c.alive());
    EXPECT_EQ(c.local_position(), c.get<game::moveCoin>()->spread_point()) << "it stays at its spread point";
    // One error over 150 frames: the missing target is reported once, not again in later frames.
    EXPECT_EQ(b.e.errors_caught(), 1u);
    EXPECT_TRUE(log.has("TagetCoin")) << log.text();
}

TEST(CoinFlight, HiddenBeforeItArrivesACoinNeverFlies) {
    Bare b;
    // The target exists, so it is the hiding and not a missing target that keeps this coin from
    // flying.
    b.e.create_object("TagetCoin").set_local_position({300, 300, 0});
    ss::ObjectRef c = b.e.create_object("Coin");
    c.add<game::moveCoin>();
    // 0.5 s, half-way through the spread. The coin is then hidden for 0.2 s and given 2 s more,
    // enough to finish the spread and a flight if one were still due.
    b.e.frames(25, 0.02f);
    c.set_active(false);
    b.e.frames(10, 0.02f);
    c.set_active(true);
    b.e.frames(100, 0.02f);
    ASSERT_TRUE(c.alive());
    EXPECT_EQ(c.local_position(), c.get<game::moveCoin>()->spread_point()) << "it stays at its spread point";
}

TEST(InstanCoin, TenCopiesEachFromTheOneBeforeTheLastUnderListcoin) {
    Bare b;
    ss::ObjectRef tpl = b.e.create_template("Coin");
    tpl.set_local_position({1, 2, 3});
    ss::ObjectRef spawner = b.e.create_object("Spawner");
    spawner.set_position({10, 20, 30});
    // The turn is there to show that copies take the spawner's position but not its rotation: they
    // are expected at identity.
    spawner.set_rotation(ss::quat_from_euler({0, 45, 0}));
    ss::ObjectRef list = b.e.create_object("Listcoin");
    // Off the origin, so that a wrong reparenting shows: a tenth copy that kept (10, 20, 30) as
    // its local position would stand at (5, 20, 30) in the world.
    list.set_position({-5, 0, 0});
    auto ic = spawner.add<game::Instan_Coin>();
    ic->coin = b.e.as_template(tpl);
    ic->Listcoin = list;
    b.e.frames(1, 0.02f);
    int top = 0;
    for (ss::ObjectRef r : b.e.roots())
        if (r.name() == "Coin") {
            ++top;
            EXPECT_EQ(r.position(), ss::vec3(10, 20, 30));
            EXPECT_EQ(r.rotation(), ss::kIdentity);
        }
    EXPECT_EQ(top, 9);
    ASSERT_EQ(list.child_count(), 1);
    EXPECT_EQ(list.child(0).position(), ss::vec3(10, 20, 30)) << "the tenth keeps its world position";
    EXPECT_EQ(ic->coin.object(), list.child(0)) << "coin ends holding the tenth copy";
    EXPECT_EQ(tpl.local_position(), ss::vec3(1, 2, 3)) << "the template is not moved";
}

TEST(ObjectPool, HandsOutTheFirstHiddenCopyAndNeverGrows) {
    Bare b;
    ss::ObjectRef tpl = b.e.create_template("Ice");
    ss::ObjectRef parent = b.e.create_object("Parent");
    auto pool = b.e.create_object("Pool").add<game::objectPool>();
    EXPECT_EQ(game::objectPool::instanpool, pool) << "set when the pool is created";
    pool->ice = b.e.as_template(tpl);
    pool->parent = parent;
    // The copies are made during this frame, so ice and parent have to be set before it. count is
    // left at its default, which gives the 20 below.
    b.e.frames(1, 0.02f);
    ASSERT_EQ(pool->poolObject.size(), 20u);
    EXPECT_EQ(parent.child_count(), 20);
    for (ss::ObjectRef o : pool->poolObject) EXPECT_FALSE(o.active_self());
    EXPECT_EQ(pool->obj, pool->poolObject.back());
    ss::ObjectRef first = pool->GetPoolobject();
    EXPECT_EQ(first, pool->poolObject[0]);
    // GetPoolobject does not show or reserve the copy. A caller must activate it before asking
    // again, or it gets the same one twice.
    EXPECT_EQ(pool->GetPoolobject(), first) << "still hidden: handed out again";
    first.set_active(true);
    EXPECT_EQ(pool->GetPoolobject(), pool->poolObject[1]);
    for (ss::ObjectRef o : pool->poolObject) o.set_active(true);
    EXPECT_TRUE(pool->GetPoolobject().empty());
    pool->poolObject[7].set_active(false);
    EXPECT_EQ(pool->GetPoolobject(), pool->poolObject[7]) << "a copy hidden again is back in the pool";
    // The other 19 copies are still active, so once this one is destroyed there is nothing left to
    // hand out.
    pool->poolObject[7].destroy();
    b.e.frames(1, 0.02f);
    EXPECT_TRUE(pool->GetPoolobject().empty()) << "a destroyed copy is skipped, not a missing reference";
    EXPECT_EQ(pool->poolObject.size(), 20u) << "entries are never removed";
    EXPECT_EQ(b.e.errors_caught(), 0u) << b.e.last_error();
    // A count of zero or below makes an empty pool, and asking it for a copy gives an empty ref.
    for (int count : {0, -3}) {
        auto empty = b.e.create_object("Empty").add<game::objectPool>();
        empty->count = count;
        empty->ice = b.e.as_template(tpl);
        empty->parent = parent;
        b.e.frames(1, 0.02f);
        EXPECT_TRUE(empty->poolObject.empty());
        EXPECT_TRUE(empty->GetPoolobject().empty());
    }
}

TEST(ObjectPool, ABurstBiggerThanThePoolLetsFewerCoinsFlyWithoutAnError) {
    RewardGame g;
    g.show_reward(100.0f);
    ss::ObjectRef shower = g.find(kScreen + "/CoinShower");
    // Plain references into the shower's components, valid while it lives; they are not used after
    // the wait that ends with the shower gone.
    auto& pool = *shower.get<game::objectPool>().get();
    auto& burst = *shower.get<game::CoinBurst>().get();
    EXPECT_EQ(pool.count, burst.burst) << "the layout's pool holds the largest burst it serves";
    g.frames(2);
    EXPECT_EQ(burst.flying(), burst.burst);
    g.seconds(1.6f);
    EXPECT_EQ(g.played_count("Coin"), burst.burst) << "every pooled coin arrives";
    // Unlike the burst's own coins, which destroy themselves, pooled coins are hidden on arrival
    // and so can be handed out again.
    for (ss::ObjectRef o : pool.poolObject) EXPECT_FALSE(o.active_self()) << "and is back in the pool";
    g.seconds(1.5f);
    EXPECT_FALSE(shower.alive()) << "the shower goes once it is over (destroyingobj)";

    // A second burst asking for more than that pool holds.
    RewardGame h;
    LogCapture log;
    ss::ObjectRef s2 = h.find(kScreen + "/CoinShower");
    // Set before the reward is shown, so the burst starts with it. The pool keeps its laid-out
    // size of 12, which leaves 8 of the 20 coins without a copy.
    s2.get<game::CoinBurst>()->burst = 20;
    h.show_reward(100.0f);
    h.frames(2);
    EXPECT_EQ(s2.get<game::CoinBurst>()->flying(), 12);
    EXPECT_TRUE(log.has("12 of 20 coins fly")) << log.text();
    h.seconds(1.6f);
    EXPECT_EQ(h.played_count("Coin"), 12);
    // Running short is written to the log but does not count as an engine error.
    EXPECT_EQ(h.engine().errors_caught(), 0u) << h.engine().last_error();
}
