// Tweens: easing table, the value at each point of a cycle, loops, the end
// and completion, and tweens whose object goes away.
#include "engine/anim/tween.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ss::Ease;
using ss::LoopMode;
using ss::TweenDef;
using ss::vec3;

// Slack for values read partway through a tween. Where a test is about landing exactly on the
// target it compares with EXPECT_EQ instead.
constexpr float kEps = 1e-4f;

void expect_near(vec3 a, vec3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class Tweens : public ::testing::Test {
protected:
    // Frames of exactly the given length; no fixed-dt mode.
    void run(float seconds, int frames = 1) {
        // `seconds` is the length of one frame, not the total: run(0.25f, 4) advances a whole
        // second.
        for (int i = 0; i < frames; ++i) e.frame(seconds);
    }
    // The engine must stay declared before the tween system, which is built on it and has to be
    // destroyed first.
    ss::Engine e;
    ss::TweenSystem tweens{e};
};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndClamps) {
    for (int i = 0; i < ss::kEaseCount; ++i) {
        const auto c = static_cast<Ease>(i);
        SCOPED_TRACE(ss::ease_name(c));
        EXPECT_EQ(ss::ease(c, 0.0f), 0.0f);
        EXPECT_EQ(ss::ease(c, 1.0f), 1.0f);
        EXPECT_EQ(ss::ease(c, -0.5f), 0.0f);
        EXPECT_EQ(ss::ease(c, 2.0f), 1.0f);
        // A progress that is not a number must count as the start, or it would spread into every
        // position computed from it.
        EXPECT_EQ(ss::ease(c, std::nanf("")), 0.0f);
        // Monotonic, inside 0..1.
        float last = 0.0f;
        // Samples 0.01 to 0.99. Equal neighbours pass, but a curve that overshoots or bounces back
        // would fail here, so adding one means changing this rule.
        for (int k = 1; k < 100; ++k) {
            const float v = ss::ease(c, float(k) / 100.0f);
            EXPECT_GE(v, last);
            EXPECT_LE(v, 1.0f);
            last = v;
        }
        // The name must lead back to the same curve, so two curves cannot share a name.
        Ease back = Ease::Linear;
        ASSERT_TRUE(ss::ease_from_name(ss::ease_name(c), back));
        EXPECT_EQ(back, c);
    }
}

TEST(Easing, KnownPointsTheDefaultAndNames) {
    EXPECT_FLOAT_EQ(ss::ease(Ease::Linear, 0.3f), 0.3f);
    // Half the time is left, and 0.5 to the fourth is 0.0625, so the curve stands at 0.9375.
    EXPECT_FLOAT_EQ(ss::ease(Ease::OutQuart, 0.5f), 1.0f - 0.0625f);  // 1 - (1 - t)^4
    EXPECT_FLOAT_EQ(ss::ease(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_EQ(ss::kDefaultEase, Ease::OutQuad);
    EXPECT_FLOAT_EQ(ss::ease(static_cast<Ease>(99), 0.4f), 0.4f);  // unknown: linear
    EXPECT_STREQ(ss::ease_name(static_cast<Ease>(99)), "?");
    // Starts on a curve that is neither the default nor the one asked for, so the last check shows
    // that a failed lookup leaves the output untouched.
    Ease out = Ease::InSine;
    EXPECT_FALSE(ss::ease_from_name("outquart", out));  // case-sensitive
    EXPECT_EQ(out, Ease::InSine);
}

TEST_F(Tweens, LocalMoveFollowsItsEasingLandsExactlyAndThenCompletes) {
    ss::ObjectRef parent = e.create_object("container");
    // The raised parent tells local from world: a tween that wrote world positions would leave the
    // local y off by 5.
    parent.set_position({0, 5, 0});
    ss::ObjectRef box = e.create_object("stack", parent);
    box.set_local_position({1, 0, 2});
    int done = 0;
    // A start value the box never takes, so the later check also proves that the action saw the
    // final position.
    vec3 at_done{-1.0f};
    auto h = ss::tween_move_local(box, {1, 0.75f, 2},
                                  ss::over(0.3f).eased(Ease::OutQuart).then([&] {
                                       ++done;
                                       at_done = box.local_position();
                                   }));
    EXPECT_TRUE(tweens.running(h));
    expect_near(box.local_position(), {1, 0, 2});  // nothing moves before the animate phase
    run(0.15f);
    // Half of 0.3 s has passed, so OutQuart has covered 0.9375 of the way and y is about 0.703.
    expect_near(box.local_position(), {1, 0.75f * (1.0f - 0.0625f), 2});
    // 0.25 s of 0.3 s: nearly there, but the action must not run early.
    run(0.1f);
    EXPECT_EQ(done, 0);
    run(0.1f);  // past the end: exactly the end value, then the action
    EXPECT_EQ(box.local_position(), vec3(1, 0.75f, 2));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(at_done, vec3(1, 0.75f, 2));
    EXPECT_FALSE(tweens.running(h));
    EXPECT_EQ(tweens.count(), 0u);
    // One more frame after the end shows that the action runs once only.
    run(0.1f);
    EXPECT_EQ(done, 1);
}

TEST_F(Tweens, WorldMoveScaleAndValueUseTheDefaultEasing) {
    ss::ObjectRef parent = e.create_object("p");
    parent.set_position({10, 0, 0});
    // With the parent at x 10 and scale 2, the world target z 4 is local z 2, so mixing up the two
    // spaces would show in the position.
    parent.set_local_scale({2, 2, 2});
    ss::ObjectRef o = e.create_object("o", parent);
    ss::tween_move(o, {10, 0, 4}, ss::over(1.0f));
    ss::tween_scale(o, {3, 1, 1}, ss::over(1.0f).eased(Ease::Linear));
    float shown = -1.0f;
    ss::tween_value(o, 100.0f, 200.0f, ss::over(1.0f).eased(Ease::Linear), [&](float v) { shown = v; });
    run(0.5f);
    // The move names no easing and so takes the default: 0.75 of 4 is 3, where a linear move would
    // be at 2.
    expect_near(o.position(), {10, 0, 4 * 0.75f});  // OutQuad at half time
    expect_near(o.local_scale(), {2, 1, 1});
    EXPECT_FLOAT_EQ(shown, 150.0f);
    run(0.5f);
    expect_near(o.position(), {10, 0, 4});
    EXPECT_EQ(o.local_scale(), vec3(3, 1, 1));
    EXPECT_EQ(shown, 200.0f);
}

TEST_F(Tweens, RotationTakesTheShortestWay) {
    ss::ObjectRef o = e.create_object("needle");
    // From 170 to -170 is 20 degrees through 180 but 340 the other way round.
    o.set_rotation(ss::quat_about_y(170.0f));
    ss::tween_rotate(o, ss::quat_about_y(-170.0f), ss::over(1.0f).eased(Ease::Linear));
    run(0.5f);
    // Through 180, not back through 0.
    EXPECT_NEAR(std::fabs(o.yaw()), 180.0f, 0.01f);
    run(0.5f);
    EXPECT_NEAR(o.yaw(), -170.0f, 0.01f);

    // The parent is turned to -170 by now; the child's local angle must come out as half of -70
    // regardless.
    ss::ObjectRef n = e.create_object("local", o);
    ss::tween_rotate_local(n, ss::quat_from_euler({0, 0, -70}), ss::over(0.5f).eased(Ease::Linear));
    run(0.25f);
    EXPECT_NEAR(ss::euler_from_quat(n.local_rotation()).z, -35.0f, 0.01f);
}

TEST_F(Tweens, EndlessYoyoSwingsBetweenItsEndsAndNeverCompletes) {
    ss::ObjectRef o = e.create_object("pulse");
    o.set_active(false);  // goes on while hidden
    bool completed = false;
    ss::tween_scale(o, {0, 0, 0},
                    ss::over(0.5f).eased(Ease::Linear).looped(ss::kEndless, LoopMode::Yoyo).then([&] { completed = true; }));
    // One leg lasts 0.5 s, so each 0.25 s step is half a leg: from 1 down to 0 and back up takes
    // four steps, and the list holds two full swings.
    const float expected[] = {0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f};
    for (float v : expected) {
        run(0.25f);
        expect_near(o.local_scale(), vec3(v));
    }
    run(0.25f, 400);  // 100 s: still swinging, in step
    // 102 s in all is 204 legs, an even number, so the scale is back at its start.
    expect_near(o.local_scale(), vec3(1.0f), 1e-3f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.count(), 1u);
}

TEST_F(Tweens, FiniteLoopsEndOnTheEndOfTheirLastCycle) {
    struct Case { int loops; LoopMode mode; float end; };
    const Case cases[] = {
        {2, LoopMode::Yoyo, 0.0f},     // there and back: ends at the start
        {3, LoopMode::Yoyo, 4.0f},     // the third cycle goes forward again
        {2, LoopMode::Restart, 4.0f},  // each cycle starts over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        ss::ObjectRef o = e.create_object("o");
        int done = 0;
        ss::tween_move_local(o, {4, 0, 0},
                             ss::over(1.0f).eased(Ease::Linear).looped(c.loops, c.mode).then([&] { ++done; }));
        run(0.625f, 2);
        // 1.25 s is a quarter into the second cycle: a yoyo is on its way back at 3, a restart has
        // set out again and is at 1.
        EXPECT_NEAR(o.local_position().x, 4.0f * (c.mode == LoopMode::Yoyo ? 0.75f : 0.25f), kEps);
        run(0.25f, 20);  // well past the end, in one step past it
        EXPECT_EQ(o.local_position().x, c.end);
        EXPECT_EQ(done, 1);
        o.destroy();
    }
}

TEST_F(Tweens, ATweenEndsWithItsObjectAndNeverTouchesIt) {
    ss::ObjectRef o = e.create_object("coin");
    bool completed = false;
    ss::tween_move_local(o, {0, 1, 0}, ss::over(1.0f).then([&] { completed = true; }));
    int values = 0;
    ss::tween_value(o, 0, 1, ss::over(1.0f), [&](float) { ++values; });
    run(0.1f);
    o.destroy();  // at the end of the next frame
    // destroy() takes effect at the end of a frame, so a frame of no length is run to carry it
    // out.
    run(0.0f);
    // Read only after that frame, in which the callback may still have run; from here on the
    // number must stand still.
    const int while_alive = values;
    ss::ObjectRef other = e.create_object("other");  // may reuse the slot: must not be moved
    run(2.0f);
    EXPECT_EQ(values, while_alive);
    EXPECT_FALSE(completed);
    EXPECT_EQ(other.local_position(), vec3(0.0f));
    EXPECT_EQ(tweens.count(), 0u);
    // The tweens must end quietly, not by failing on the dead object and having the engine catch
    // it.
    EXPECT_EQ(e.errors_caught(), 0u);
    // An empty object cannot be tweened: a missing reference at the call.
    EXPECT_THROW(ss::tween_move({}, {1, 1, 1}, ss::over(1)), ss::MissingReference);
}

TEST_F(Tweens, TheCompletionActionMayDestroyItsObjectOrStartAnotherTween) {
    ss::ObjectRef coin = e.create_object("coin");
    ss::tween_move_local(coin, {0, 0, 5}, ss::over(0.2f).then([coin] { coin.destroy(); }));
    ss::ObjectRef chain = e.create_object("chain");
    int legs = 0;
    // The function refers to itself by reference, so it must outlive the tweens that call it. Each
    // completion starts the next leg from inside the tween update: calls one and two start a
    // tween, call three stops, which makes three moves of 1 in all.
    std::function<void()> next = [&] {
        if (++legs < 3) ss::tween_move_local(chain, chain.local_position() + vec3(1, 0, 0), ss::over(0.1f).then(next));
    };
    ss::tween_move_local(chain, {1, 0, 0}, ss::over(0.1f).then(next));
    // Ten frames leave room for the three legs even if a new tween waits for the next frame to
    // begin.
    run(0.1f, 10);
    EXPECT_FALSE(coin.alive());
    EXPECT_EQ(legs, 3);
    EXPECT_EQ(chain.local_position(), vec3(3, 0, 0));
    EXPECT_EQ(e.errors_caught(), 0u);
}

TEST_F(Tweens, KillStopsWhereItIsOrCompletes) {
    ss::ObjectRef o = e.create_object("o");
    int done = 0;
    auto a = ss::tween_move_local(o, {10, 0, 0}, ss::over(1.0f).eased(Ease::Linear).then([&] { ++done; }));
    ss::tween_scale(o, {2, 2, 2}, ss::over(1.0f).eased(Ease::Linear).then([&] { ++done; }));
    run(0.5f);
    EXPECT_TRUE(tweens.kill(a));
    // The handle is spent after the first kill, so a second one reports that there was nothing to
    // stop.
    EXPECT_FALSE(tweens.kill(a));
    run(0.5f);
    EXPECT_NEAR(o.local_position().x, 5.0f, kEps);  // stopped half way
    EXPECT_EQ(done, 1);                             // only the scale completed

    ss::tween_move_local(o, {0, 0, 0}, ss::over(1.0f).then([&] { ++done; }));
    ss::tween_rotate(o, ss::quat_about_y(90), ss::over(1.0f).looped(ss::kEndless, LoopMode::Yoyo));
    // Completing jumps each tween to its target, even the endless one, which has no end of its own
    // and stops at its forward end of 90 degrees. Only the move carries an action, so `done` goes
    // from 1 to 2.
    EXPECT_EQ(ss::kill_tweens(o, /*complete=*/true), 2);  // made this frame, not yet updated
    EXPECT_EQ(o.local_position(), vec3(0.0f));
    EXPECT_NEAR(o.yaw(), 90.0f, 0.01f);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(tweens.count(), 0u);
    EXPECT_EQ(ss::kill_tweens(o), 0);
}

TEST_F(Tweens, TheNewerOfTwoTweensOnOneValueWins) {
    ss::ObjectRef stack = e.create_object("stack");
    ss::tween_move_local(stack, {0, 0.25f, 0}, ss::over(0.3f).eased(Ease::OutQuart));
    run(0.1f);
    // Started at 0.1 s, while the first still has 0.2 s to go, so both aim at the same local
    // position for a while.
    ss::tween_move_local(stack, {0, 0.5f, 0}, ss::over(0.3f).eased(Ease::OutQuart));
    run(0.1f, 10);
    EXPECT_EQ(stack.local_position(), vec3(0, 0.5f, 0));
}

TEST_F(Tweens, ACallbackThatFailsEndsOnlyItsOwnTween) {
    ss::ObjectRef o = e.create_object("o");
    ss::ObjectRef gone = e.create_object("gone");
    gone.destroy();
    // Lets the destruction happen first, so that the callback below fails on its very first call.
    run(0.0f);
    ss::tween_value(o, 0, 1, ss::over(1.0f), [gone](float) { (void)gone.name(); });
    ss::tween_move_local(o, {1, 0, 0}, ss::over(0.5f).eased(Ease::Linear));
    run(0.25f);
    // One error and one tween left: the failing tween is dropped at once and does not fail again
    // each frame, while the move on the same object carries on.
    EXPECT_EQ(e.errors_caught(), 1u);
    EXPECT_EQ(tweens.count(), 1u);
    run(0.25f);
    EXPECT_EQ(o.local_position(), vec3(1, 0, 0));
}

TEST(TweensWithoutSystem, JumpToTheEndAndComplete) {
    ss::Engine e;
    ss::ObjectRef o = e.create_object("o");
    bool done = false;
    // No TweenSystem exists on this engine, so the call itself sets the end value and runs the
    // action before it returns. No frame is run in this test, and the empty handle says that
    // nothing is left to stop.
    auto h = ss::tween_move_local(o, {0, 2, 0}, ss::over(1.0f).then([&] { done = true; }));
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(o.local_position(), vec3(0, 2, 0));
    EXPECT_TRUE(done);
    EXPECT_EQ(ss::kill_tweens(o), 0);
}

}  // namespace
