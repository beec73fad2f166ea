// Ice pieces, the steered finish run, the trail and the end-distance marker.
#include "tests/play/play_rig.h"

#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/finish_run.h"
#include "game/play/ice.h"
#include "game/play/pieces.h"
#include "game/play/register.h"
#include "game/play/swipe_control.h"
#include "game/feedback/cameras.h"

namespace {

using namespace play_test;
using ss::vec3;

// Each tag gets its own pair: a piece at z 0 and an object carrying the tag at z 10. All the
// pieces then jump onto their partners in one step, and a piece that has become inactive counts as
// cleared.
TEST(Ice, OnlyBridgeGapsAndTheClearingTagsOneToTwelveClearAPiece) {
    ss::Engine e;
    ss::register_physics_components(e.registry());
    game::register_play(e.registry());
    ss::PhysicsWorld world(e);
    e.add_system(&world);
    struct Case { const char* tag; bool clears; };
    // "Fill", "01" and "13" mark the edges of the rule: a tag must match in letter case and exact
    // spelling, not by numeric value, and the range ends at 12.
    const Case cases[] = {
        {"fill", true}, {"1", true}, {"7", true}, {"12", true},
        {"ice", false}, {"fillwin", false}, {"Player", false}, {"Fill", false}, {"13", false}, {"01", false}, {"", false},
    };
    std::vector<ss::ObjectRef> pieces;
    float x = 0.0f;
    for (const Case& c : cases) {
        // A piece like the compiler's: a kinematic body with a trigger, and
        // the clearing object 10 units ahead of it.
        ss::ObjectRef piece = e.create_object("icepiece");
        piece.set_position({x, 0, 0});
        piece.add<ss::RigidBody>();
        auto t = piece.add<ss::BoxCollider>();
        t->size = vec3(2.0f);
        t->is_trigger = true;
        piece.add<game::ice>();
        ss::ObjectRef other = e.create_object("other");
        other.set_tag(c.tag);
        other.set_position({x, 0, 10});
        auto b = other.add<ss::BoxCollider>();
        b->size = vec3(2.0f);
        b->is_trigger = true;
        pieces.push_back(piece);
        // The boxes are 2 wide, so with 20 units between pairs a piece can only meet its own
        // partner.
        x += 20.0f;
    }
    // The first frame runs with the boxes apart (z -1 to 1 against 9 to 11), so the overlap begins
    // only with the move made before the second frame.
    e.frame(0.02f);
    for (ss::ObjectRef p : pieces) p.get<ss::RigidBody>()->move_position(p.position() + vec3(0, 0, 10));
    e.frame(0.02f);
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i].active_self(), !cases[i].clears) << "tag '" << cases[i].tag << "'";
    // The world is a local declared after the engine and is destroyed before it, so it has to
    // leave the engine's systems here.
    e.remove_system(&world);
}

TEST(Ice, TheIceGroupRecordsItselfTheClearEffectAndItsPieces) {
    Played p("ice");
    ASSERT_TRUE(game::Clear_Ice::intance.alive());
    game::Clear_Ice& c = *game::Clear_Ice::intance;
    EXPECT_EQ(c.childs, 3);
    EXPECT_EQ(c.meeple, c.object().child(1));
    EXPECT_TRUE(c.show_ice == p.engine().find_component<game::CameraUI>()->Show_Clear);
    // The character slides up to the ice and stops: "Player" clears nothing.
    p.swipes("R");
    for (int i = 0; i < c.meeple.child_count(); ++i) EXPECT_TRUE(c.meeple.child(i).active_self());
    EXPECT_EQ(p.engine().errors_caught(), 0u) << p.engine().last_error();
}

// The stack level with its three cubes collected, then the steered run started.
struct SteeredRun : Played {
    SteeredRun() : Played("stack") {
        swipes("R");
        run = player().get<game::winlevelcontrol>().get();
        container = engine().find_with_tag("container");
    }
    void start() { player().swipe_script->winlevel = true; }
    // Frames until the next cube step (the container drops by 2).
    int until_step() {
        // The height is read afresh on each call, so successive calls find successive steps. Half
        // of the 2 unit drop is the threshold: from y 0 a step lands at -2, well below -1, while
        // smaller movement is ignored.
        const float y = container.position().y;
        for (int i = 1; i <= 60; ++i) {
            driver().run_frames(1);
            if (container.position().y < y - 1.0f) return i;
        }
        // No step came within 60 frames; callers assert a result above 0, so a stalled run fails
        // instead of looping forever.
        return -1;
    }
    game::winlevelcontrol* run = nullptr;
    ss::ObjectRef container;
};

TEST(FinishRun, TheSteeredRunUsesUpTheCubesOldestFirstThenOnlyLowersTheContainer) {
    SteeredRun r;
    ASSERT_EQ(r.player().lis_cubes_add.size(), 3u);
    // A copy, because the run uses up the player's own list and the test still has to ask each
    // cube whether it is alive.
    const std::vector<ss::ObjectRef> cubes = r.player().lis_cubes_add;
    const vec3 start = r.player().object().position();
    const float y0 = r.container.position().y;
    r.driver().run_seconds(0.5f);
    EXPECT_FALSE(r.run->ismoving);  // idle while winlevel is false
    EXPECT_EQ(r.container.position().y, y0);
    r.start();
    // Four steps for three cubes: the last one finds no cube left and must still lower the
    // container.
    for (int step = 0; step < 4; ++step) {
        ASSERT_GT(r.until_step(), 0) << step;
        r.driver().run_frames(1);  // destroys happen at the end of the frame
        // After step 0 only cube 0 is gone, after step 2 all three are, and step 3 leaves that
        // unchanged.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(cubes[size_t(k)].alive(), k > step) << "step " << step << " cube " << k;
        EXPECT_NEAR(r.container.position().y, y0 - 2.0f * float(step + 1), 1e-3f);
    }
    // The step without a cube is counted too.
    EXPECT_EQ(r.run->i, 4);
    EXPECT_TRUE(r.run->ismoving && r.run->checkcolider);
    EXPECT_FALSE(r.engine().find("firstice").alive() && r.engine().find("firstice").active_self());
    EXPECT_FALSE(r.engine().find_with_tag("mainplayer").get<ss::AnimController>()->enabled);
    // Straight along its own forward axis at `speed`; no pointer, no steering.
    const vec3 now = r.player().object().position();
    EXPECT_EQ(now.x, start.x);
    EXPECT_GT(now.z, start.z + 5.0f);
}

TEST(FinishRun, ThePointerSteersTheRunAndScriptrunningHoldsEverything) {
    {
        SteeredRun r;
        r.start();
        // The run gets under way before x is sampled, so the difference below comes from the
        // pointer alone.
        r.driver().run_frames(2);
        const float x0 = r.player().object().position().x;
        // A pointer movement of -50 px in one frame: the axis reads -5, so
        // the runner moves left 30 units per second for that frame.
        const uint64_t f = r.engine().time().frame + 1;
        r.session->input().press(f, {500, 500});
        r.session->input().move(f + 1, {450, 500});
        r.driver().run_frames(2);
        EXPECT_NEAR(r.player().object().position().x, x0 - 30.0f / 60.0f, 1e-3f);
    }
    {
        SteeredRun r;
        // Set before the start, so that no frame runs without the hold.
        r.run->scriptrunning = true;
        r.start();
        const vec3 at = r.player().object().position();
        const float y0 = r.container.position().y;
        r.driver().run_seconds(1.0f);
        EXPECT_EQ(r.player().object().position(), at);
        EXPECT_EQ(r.container.position().y, y0);
        EXPECT_EQ(r.player().lis_cubes_add.size(), 3u);
        EXPECT_FALSE(r.run->ismoving);
    }
}

TEST(FinishRun, TheTrailFollowsThePlayer) {
    Played p("corridor");
    p.swipes("R");
    ss::ObjectRef trail = p.engine().find("Trail");
    ASSERT_TRUE(trail.alive());
    EXPECT_EQ(trail.position(), p.player().object().position());
}

TEST(FinishRun, EndDistanceStoresTheHeightTruncatedTowardZero) {
    ss::Engine e;
    game::register_play(e.registry());
    struct Case { float above; int distance; };
    // Heights are relative to the end object at y 10. -3.7 must give -3, where rounding down would
    // give -4, and 1e12 is beyond an int and stops at its largest value.
    for (const Case c : {Case{3.7f, 3}, Case{-3.7f, -3}, Case{0.4f, 0}, Case{1e12f, 2147483647}}) {
        ss::ObjectRef marker = e.create_object("return");
        marker.set_position({0, 10.0f + c.above, 0});
        auto back = marker.add<game::ReturnDistance>();
        ss::ObjectRef end = e.create_object("end");
        end.set_position({0, 10.0f, 0});
        auto d = end.add<game::EndDistance>();
        d->return_object = marker;
        e.frame(0.02f);
        EXPECT_EQ(d->distance, c.distance) << c.above;
        // The marker receives the same whole number as a float, so the largest int is compared
        // after rounding to 2147483648.
        EXPECT_EQ(back->distance, float(c.distance)) << c.above;
    }
}

}  // namespace
