// The contact rules through the whole game: the stack and its geometry,
// the part counter, bridge gaps, the finish road's markers, coins and gaps,
// the box and the dance stage.
#include "tests/play/play_rig.h"

#include "engine/anim/tween.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/pieces.h"

namespace {

using namespace play_test;
using ss::vec3;

std::vector<std::string> sounds_after(const Played& p, size_t from) {
    const auto& s = p.session->driver().sounds();
    return {s.begin() + long(from), s.end()};
}

TEST(Contacts, CubesStackUnderTheCharacterNewestAtTheBottom) {
    Played p("stack");
    auto& pc = p.player();
    const float container_y0 = pc.container_cubes.local_position().y;
    ASSERT_EQ(container_y0, 0.0f);
    p.swipes("R");
    ASSERT_EQ(pc.lis_cubes_add.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        ss::ObjectRef cube = pc.lis_cubes_add[size_t(k)];
        EXPECT_EQ(cube.parent(), pc.container_cubes);
        EXPECT_EQ(cube.local_position(), vec3(0.0f, -0.25f * float(k + 1), 0.0f)) << k;
        EXPECT_FALSE(cube.get<ss::BoxCollider>()->enabled);
    }
    p.driver().run_seconds(0.4f);  // the 0.3 s lift has ended
    EXPECT_EQ(pc.container_cubes.local_position(), vec3(0.0f, 0.75f, 0.0f));
    EXPECT_EQ(pc.coun_ice, 3);
    EXPECT_EQ(pc.count_cube, 3.0f);
    EXPECT_EQ(pc.childs, 1);  // part 0 had 4
    // The newest cube rests on the floor: its centre half a cube up.
    EXPECT_NEAR(pc.lis_cubes_add.back().position().y, 0.125f, 1e-4f);
    EXPECT_EQ(p.count("collect_cube"), 3);
}

TEST(Contacts, TheStackLiftUsesAQuarticEaseOut) {
    Played p("one_part");
    auto& pc = p.player();
    p.driver().drag(kR);
    while (pc.lis_cubes_add.empty()) p.driver().run_frames(1);
    // Sample the lift of the first cube: 0.25 x (1 - (1 - t)^4) after t of 0.3 s.
    const ss::Engine& e = p.engine();
    const double t0 = e.time().time;
    p.driver().run_frames(6);  // 0.1 s at 60 fps
    const float t = float(e.time().time - t0);
    const float y = pc.container_cubes.local_position().y;
    if (pc.lis_cubes_add.size() == 1) {
        // Made in the fixed step of the frame before t0's animate phase: allow a frame either way.
        const float lo = 0.25f * (1.0f - std::pow(1.0f - (t - 1.0f / 60.0f) / 0.3f, 4.0f));
        const float hi = 0.25f * (1.0f - std::pow(1.0f - (t + 1.0f / 60.0f) / 0.3f, 4.0f));
        EXPECT_GE(y, lo - 1e-4f);
        EXPECT_LE(y, hi + 1e-4f);
    }
}

TEST(Contacts, ThePartCounterClearsPartsZeroAndOneWithEffectAndSound) {
    {
        Played p("parts");
        p.swipes("R");
        const std::vector<std::string> expected{"swipe", "collect_cube", "Clear", "collect_cube", "Clear", "collect_cube"};
        EXPECT_EQ(p.driver().sounds(), expected);
        EXPECT_EQ(p.player().show_ice->play_count(), 2);
        EXPECT_TRUE(p.player().show_ice.object().active_self());
        p.driver().run_frames(5);
        EXPECT_EQ(p.count("Clear"), 2);  // clearing part 2 ends the count silently
    }
    {
        // A single part: the missing parts 1 and 2 count as empty, so the
        // effect plays on two consecutive frames and the count ends.
        Played p("one_part");
        auto& pc = p.player();
        p.driver().drag(kR);
        std::vector<int> clear_frames;
        int clears = p.count("Clear");
        for (int i = 0; i < 120; ++i) {
            p.driver().run_frames(1);
            for (; clears < p.count("Clear"); ++clears) clear_frames.push_back(i);
        }
        ASSERT_EQ(clear_frames.size(), 2u);
        EXPECT_EQ(clear_frames[1], clear_frames[0] + 1);
        EXPECT_EQ(pc.lis_cubes_add.size(), 2u);
        EXPECT_EQ(pc.show_ice->play_count(), 2);
    }
}

TEST(Contacts, ABridgeGapTakesTheNewestCubeOnceAndAnEmptyStackLoses) {
    Played p("gap");
    auto& pc = p.player();
    p.swipes("R");
    ss::ObjectRef gap = p.engine().find_with_tag("fill");
    EXPECT_TRUE(gap.get<game::Fill_bridge>()->is_fill);
    EXPECT_TRUE(gap.get<ss::MeshRenderer>()->enabled);
    EXPECT_TRUE(pc.lis_cubes_add.empty());
    EXPECT_EQ(pc.coun_ice, 0);
    EXPECT_EQ(pc.count_cube, 1.0f);
    EXPECT_TRUE(pc.is_fill);
    EXPECT_FALSE(pc.is_lose);
    EXPECT_EQ(p.report().gaps_filled, 1);
    // Crossing the filled gap again changes nothing: no sound, nothing spent.
    const size_t before = p.driver().sounds().size();
    p.driver().drag(kL);
    while (!p.driver().standing()) p.driver().run_frames(1);
    EXPECT_EQ(sounds_after(p, before), std::vector<std::string>{"swipe"});
    EXPECT_FALSE(pc.is_lose);
    EXPECT_EQ(p.report().outcome, "playing");

    Played q("empty_gap");
    q.swipes("R");
    EXPECT_EQ(q.driver().sounds(), (std::vector<std::string>{"Clear", "Clear", "swipe", "collect_cube", "fail"}));
    EXPECT_TRUE(q.player().is_lose);
    EXPECT_EQ(q.player().speed, 0.0f);
    ss::ObjectRef g = q.engine().find_with_tag("fill");
    EXPECT_FALSE(g.get<game::Fill_bridge>()->is_fill);  // stays unfilled and unseen
    EXPECT_FALSE(g.get<ss::MeshRenderer>()->enabled);
    EXPECT_EQ(q.report().outcome, "lost");
}

TEST(Contacts, TheLastOfTwoScoreMarkersSetsTheCoinsAndTheWinBooksThem) {
    Played p("road");
    auto& pc = p.player();
    p.manager().setcoin(120);
    p.swipes("U L R R L U");
    EXPECT_TRUE(pc.is_win);
    EXPECT_EQ(pc.scorescoins, 150.0f);  // b (x3) after a (x1)
    // Both markers lit their first two signs and hid the last two.
    for (const ss::Ref<game::roadwin>& m : p.engine().find_components<game::roadwin>()) {
        EXPECT_TRUE(m->s1.active_self() && m->s2.active_self());
        EXPECT_FALSE(m->s3.active_self() || m->s4.active_self());
    }
    EXPECT_EQ(p.manager().getcoin(), 270);
    EXPECT_EQ(p.manager().getscorecoin(), 150.0f);
    const auto r = p.report();
    EXPECT_EQ(r.outcome, "won");
    EXPECT_EQ(r.gaps_filled, 2);
    EXPECT_EQ(r.coin, 270);
    // The start of the road: camera rig trigger, "run", the two effects, the restart button's call.
    EXPECT_EQ(pc.caml->times_set("move"), 1);
    EXPECT_TRUE(p.model_anim().get_bool("run"));
    EXPECT_EQ(pc.particsystem->play_count(), 1);
    EXPECT_EQ(pc.particsystem1->play_count(), 1);
    // The win took child 1 of the container (the shadow) away.
    EXPECT_EQ(pc.container_cubes.child_count(), 1 + int(pc.count_cube));
}

TEST(Contacts, FractionalCoinsAreTruncatedAndAnEmptyStackOnALastGapWins) {
    {
        Played p("fraction");
        p.manager().setcoin(100);
        p.swipes("U L R U");
        EXPECT_EQ(p.player().scorescoins, 62.5f);
        EXPECT_EQ(p.manager().getcoin(), 162);
        EXPECT_EQ(p.manager().getscorecoin(), 62.0f);
        // The dance stage on the way: the dance target's trigger, the shadow hidden.
        EXPECT_EQ(p.player().anim1->times_set("active"), 1);
    }
    {
        // No cube reaches the road: the first last gap wins with the coins of the marker before it.
        Played p("fraction");
        p.swipes("U U");
        auto& pc = p.player();
        EXPECT_TRUE(pc.is_win);
        EXPECT_EQ(pc.count_cube, 0.0f);
        EXPECT_EQ(p.manager().getcoin(), 62);
        EXPECT_EQ(p.manager().getscorecoin(), 62.0f);
        const auto r = p.report();
        EXPECT_EQ(r.outcome, "won");
        EXPECT_EQ(r.gaps_filled, 1);
        EXPECT_EQ(r.sounds, (std::vector<std::string>{"swipe", "swipe", "collect_cube", "final_win"}));
        EXPECT_EQ(r.shown, std::vector<std::string>{"win"});
    }
}

TEST(Contacts, CoinTotalsNearTheIntegerLimitStopThere) {
    Played p("fraction");
    p.manager().setcoin(2147483600);
    p.swipes("U U");
    // 2147483600 + 62.5 in single precision rounds past the 32-bit range: the total stops at its end.
    EXPECT_EQ(p.manager().getcoin(), 2147483647);
}

TEST(Contacts, CubesLeftAfterTheLastGapRunOnToTheBoxWhichOpens) {
    game::PlayDriverOptions opt;
    opt.max_seconds_per_swipe = 3.0f;
    Played p("box", 60.0f, opt);
    auto& pc = p.player();
    p.swipes("U L R R L U");
    EXPECT_FALSE(pc.is_win);
    EXPECT_EQ(pc.lis_cubes_add.size(), 1u);
    ss::ObjectRef box = p.engine().find_with_tag("iceend");
    EXPECT_TRUE(box.get<game::Fill_bridge>()->is_fill);
    EXPECT_TRUE(box.get<ss::MeshRenderer>()->enabled);
    EXPECT_FALSE(pc.boxclock.active_self());  // opened 0.4 s after the contact
    EXPECT_TRUE(pc.boxopen.active_self());
    EXPECT_EQ(p.report().outcome, "playing");
}

TEST(Contacts, TheBoxOpensOnlyAfterItsDelay) {
    game::PlayDriverOptions opt;
    opt.max_seconds_per_swipe = 3.0f;
    Played p("box", 60.0f, opt);
    auto& pc = p.player();
    p.swipes("U L R R L");
    p.driver().drag(kU);
    ss::ObjectRef box = p.engine().find_with_tag("iceend");
    while (!box.get<game::Fill_bridge>()->is_fill) p.driver().run_frames(1);
    EXPECT_TRUE(pc.boxclock.active_self());
    p.driver().run_seconds(0.3f);
    EXPECT_TRUE(pc.boxclock.active_self());
    p.driver().run_seconds(0.15f);
    EXPECT_FALSE(pc.boxclock.active_self());
    EXPECT_TRUE(pc.boxopen.active_self());
}

}  // namespace
