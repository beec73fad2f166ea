// The player's loop through the whole game: swipes, slides, automatic
// chains, holes, the finish run-off and the hand-over of won and lost levels
// to the screens.
#include "tests/play/play_rig.h"

#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "game/screens/ingame_screens.h"

namespace {

using namespace play_test;
using ss::vec3;

TEST(Motion, OneSwipeChainsBumperTurnAndStopWithOneSwipeSound) {
    Played p("chain");
    auto& pc = p.player();
    auto& d = p.driver();
    d.drag(kR);
    // Follow the chain frame by frame: the targets planned and "active".
    std::vector<vec3> targets;
    bool active_early = false;
    for (int i = 0; i < 600 && !d.standing(); ++i) {
        if (pc.is_Moving || pc.is_Moving_auto)
            if (targets.empty() || targets.back() != pc.next_Position) targets.push_back(pc.next_Position);
        if (p.model_anim().get_bool("active")) active_early = true;
        d.run_frames(1);
    }
    ASSERT_TRUE(d.standing());
    ASSERT_EQ(targets.size(), 3u);
    expect_near(targets[0], p.cell(3, 3));  // in front of the bumper
    expect_near(targets[1], p.cell(3, 1));  // on the corner
    expect_near(targets[2], p.cell(5, 1));  // on the stop tile
    expect_near(pc.object().position(), p.cell(5, 1));
    EXPECT_FALSE(active_early);
    EXPECT_TRUE(p.model_anim().get_bool("active"));  // the frame of the plain arrival
    EXPECT_EQ(p.count("swipe"), 1);
    d.run_frames(1);
    EXPECT_FALSE(p.model_anim().get_bool("active"));  // one frame only
    // The model faces the last slide's direction (right).
    EXPECT_NEAR(ss::euler_from_quat(pc.character_model.local_rotation()).y, 90.0f, 1e-3f);
}

TEST(Motion, AnAutomaticArrivalWithNoRoomToGoOnLeavesTheCharacterStanding) {
    Played p("dead_end");
    auto& pc = p.player();
    p.driver().drag(kR);
    bool active = false;
    for (int i = 0; i < 300 && !p.driver().standing(); ++i) {
        p.driver().run_frames(1);
        active = active || p.model_anim().get_bool("active");
    }
    expect_near(pc.object().position(), p.cell(2, 1));
    EXPECT_FALSE(pc.is_Moving || pc.is_Moving_auto);
    EXPECT_EQ(pc.next_Position, vec3(0.0f));
    EXPECT_FALSE(active);
    p.swipes("L");  // standing: the next swipe is taken
    expect_near(pc.object().position(), p.cell(1, 1));
}

TEST(Motion, ASwipeDuringASlideIsDroppedNotQueued) {
    Played p("corridor");
    auto& d = p.driver();
    d.drag(kR);
    d.run_frames(10);
    ASSERT_TRUE(p.player().is_Moving);
    d.drag(kL);  // mid-slide: dropped
    while (!d.standing()) d.run_frames(1);
    expect_near(p.player().object().position(), p.cell(10, 1));
    EXPECT_EQ(p.count("swipe"), 1);
    d.run_frames(30);
    expect_near(p.player().object().position(), p.cell(10, 1));  // not remembered
    d.swipe(kL);  // the same swipe after the arrival is taken
    expect_near(p.player().object().position(), p.cell(1, 1));
    EXPECT_EQ(p.count("swipe"), 2);
}

TEST(Motion, AHoleSendsTheCharacterToItsTransferPointWhereItStandsAgain) {
    Played p("hole");
    auto& pc = p.player();
    p.driver().drag(kR);
    EXPECT_TRUE(pc.hole_active && pc.is_moving_to_hole);
    while (!p.driver().standing()) p.driver().run_frames(1);
    EXPECT_FALSE(pc.hole_active || pc.is_moving_to_hole);
    expect_near(pc.object().position(), p.cell(5, 3));  // keeps its height
    EXPECT_EQ(pc.next_Position, vec3(0.0f));
    p.swipes("L");  // swipes are taken again
    expect_near(pc.object().position(), p.cell(1, 3));
    EXPECT_EQ(p.count("swipe"), 2);
    EXPECT_EQ(p.report().outcome, "playing");
}

TEST(Motion, DuringTheRunOffTheCharacterCountsAsStanding) {
    Played p("road");
    auto& pc = p.player();
    p.swipes("U L R R L");
    ASSERT_EQ(pc.lis_cubes_add.size(), 2u);
    p.driver().drag(kU);  // no ground ahead, the road: run off forward
    EXPECT_FALSE(pc.is_Moving || pc.is_Moving_auto);
    EXPECT_GT(pc.get<ss::RigidBody>()->velocity().z, 0.0f);
    // A swipe now is heard, hides the hint again and is planned: a slide
    // left from where the runner is, whose arrival stops the run.
    const int swipes = p.count("swipe");
    p.driver().drag(kL);
    EXPECT_EQ(p.count("swipe"), swipes + 1);
    EXPECT_TRUE(pc.is_Moving);
    for (int i = 0; i < 300 && !p.driver().standing(); ++i) p.driver().run_frames(1);
    EXPECT_EQ(pc.get<ss::RigidBody>()->velocity(), vec3(0.0f));
    EXPECT_EQ(p.report().outcome, "playing");
}

TEST(Motion, TheLastCubeWinsStopsThePlayerAndAsksForTheWinPanelEveryStep) {
    Played p("road");
    auto& pc = p.player();
    p.swipes("U L R R L");
    p.driver().drag(kU);
    for (int i = 0; i < 600 && !pc.is_win; ++i) p.driver().run_frames(1);
    ASSERT_TRUE(pc.is_win);
    // From the next fixed step on: stopped, the win panel asked for, game_stop.
    p.driver().run_frames(2);
    EXPECT_EQ(pc.get<ss::RigidBody>()->velocity(), vec3(0.0f));
    EXPECT_TRUE(pc.game_stop);
    const vec3 at = pc.object().position();
    const auto before = p.report();
    p.driver().run_seconds(1.0f);
    const auto after = p.report();
    EXPECT_EQ(pc.object().position(), at);
    EXPECT_EQ(after.win_requests - before.win_requests, 50);  // every fixed step of that second
    EXPECT_EQ(after.panels, std::vector<std::string>{"win"});
    EXPECT_TRUE(after.shown.empty());  // the panel comes 3.5 s after the first request
    p.driver().run_seconds(3.0f);
    EXPECT_EQ(p.report().shown, std::vector<std::string>{"win"});
    // The character model dances, the win effects show after 1 s.
    EXPECT_TRUE(p.model_anim().get_bool("win"));
    EXPECT_TRUE(p.model_anim().get_bool("dance"));
    EXPECT_TRUE(pc.Show_phao.object().active_self());
    EXPECT_TRUE(pc.Show_phao1.object().active_self());
    EXPECT_EQ(p.count("final_win"), 1);
}

TEST(Motion, TheModelSquashesAtTheStopAndSpringsBackWhileTheBodyStaysPut) {
    Played p("corridor");
    auto& pc = p.player();
    p.driver().drag(kR);
    for (int i = 0; i < 600 && !p.driver().standing(); ++i) p.driver().run_frames(1);
    ASSERT_TRUE(p.driver().standing());
    const ss::vec3 squashed = pc.character_model.local_scale();
    EXPECT_LT(squashed.y, 0.95f);
    EXPECT_GT(squashed.x, 1.0f);
    const ss::vec3 at = pc.object().position();
    p.driver().run_seconds(0.3f);
    expect_near(pc.character_model.local_scale(), vec3(1.0f));
    EXPECT_EQ(pc.object().position(), at);
}

TEST(Motion, ACollectedCubePopsOntoTheStackAndSettles) {
    Played p("stack");
    auto& pc = p.player();
    p.driver().drag(kR);
    for (int i = 0; i < 600 && pc.lis_cubes_add.empty(); ++i) p.driver().run_frames(1);
    ASSERT_FALSE(pc.lis_cubes_add.empty());
    ss::ObjectRef first = pc.lis_cubes_add.front();
    const ss::vec3 popped = first.local_scale();
    p.driver().run_seconds(0.5f);
    const ss::vec3 settled = first.local_scale();
    EXPECT_GT(popped.x, 1.1f * settled.x);
    p.driver().run_seconds(0.5f);
    EXPECT_EQ(first.local_scale(), settled);  // the pop is over
}

TEST(Motion, ARunOffThatMeetsABridgeGapWithNoCubesIsLostAndStopsThere) {
    Played p("runoff_gap");
    auto& pc = p.player();
    p.driver().drag(kU);  // nothing ahead on the ground: run off up the road
    for (int i = 0; i < 600 && !pc.is_lose; ++i) p.driver().run_frames(1);
    ASSERT_TRUE(pc.is_lose);
    EXPECT_EQ(pc.get<ss::RigidBody>()->velocity(), vec3(0.0f));
    const vec3 at = pc.object().position();
    p.driver().run_seconds(3.0f);
    expect_near(pc.object().position(), at);
    EXPECT_FALSE(pc.is_win);
    const auto r = p.report();
    EXPECT_EQ(r.outcome, "lost");
    EXPECT_EQ(r.panels, std::vector<std::string>{"lose"});
}

TEST(Motion, ALostLevelAsksForTheLosePanelEveryStepAndNothingArrivesAnyMore) {
    Played p("empty_gap");
    auto& pc = p.player();
    p.swipes("R");
    ASSERT_TRUE(pc.is_lose);
    EXPECT_EQ(pc.speed, 0.0f);
    auto r0 = p.report();
    EXPECT_EQ(r0.outcome, "lost");
    EXPECT_EQ(r0.panels, std::vector<std::string>{"lose"});
    EXPECT_EQ(r0.shown, std::vector<std::string>{"lose"});
    // The slide under way never arrives (speed 0), so later swipes are ignored without a sound.
    const vec3 at = pc.object().position();
    EXPECT_TRUE(pc.is_Moving);
    p.driver().run_seconds(1.0f);
    EXPECT_TRUE(pc.is_Moving);
    expect_near(pc.object().position(), at);
    EXPECT_EQ(p.report().lose_requests - r0.lose_requests, 50);
    p.driver().drag(kL);
    EXPECT_EQ(p.count("swipe"), 1);
    expect_near(pc.object().position(), at);
}

TEST(Motion, AShopStopsSwipesArrivalsAndThePartCounter) {
    Played p("corridor");
    auto& pc = p.player();
    p.driver().drag(kR);
    pc.game_stop = true;  // what an open shop does
    p.driver().run_seconds(2.0f);
    EXPECT_TRUE(pc.is_Moving);  // the body got there, but nothing snaps it
    expect_near(pc.object().position(), p.cell(10, 1), 0.05f);
    p.driver().drag(kL);
    EXPECT_EQ(p.count("swipe"), 1);
}

TEST(Motion, FirstFrameWiresCamerasEffectsAndControllers) {
    Played p("stack");
    auto& pc = p.player();
    auto& gm = p.manager();
    EXPECT_TRUE(game::PlayerControl::instance == ss::Ref<game::PlayerControl>(&pc));
    EXPECT_EQ(gm.firtCamera->follow, pc.chracter_placement);
    EXPECT_EQ(gm.firtCamera->look_at, pc.chracter_placement);
    EXPECT_EQ(gm.SecCamera->follow, pc.chracter_placement);
    EXPECT_EQ(gm.SecCamera->look_at, pc.chracter_placement);
    EXPECT_EQ(pc.character_model, pc.chracter_placement.child(0));
    EXPECT_TRUE(pc.anim.alive());
    EXPECT_EQ(pc.anim1->times_set("no_active"), 1);
    EXPECT_TRUE(pc.caml.alive());
    ASSERT_TRUE(pc.show_ice.alive());
    EXPECT_FALSE(pc.show_ice.object().active_self());  // hidden until a part is cleared
    EXPECT_EQ(pc.childs, 4);                            // the cubes of part 0
    EXPECT_TRUE(pc.lis_cubes_add.empty());
    EXPECT_EQ(p.engine().errors_caught(), 0u) << p.engine().last_error();
}

}  // namespace
