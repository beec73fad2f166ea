/*
 * Pins down the engine's frame loop: the order of its phases, when new or re-enabled components
 * get their hooks, how frame time turns into fixed steps, and when destruction takes effect.
 * Recorder components and the PhaseNotes system write into one log, so the order of a frame can be
 * compared as a single list. Creation and activation act at once, while destruction waits for the
 * end of a frame, which is why the tests run a frame between a request and its check.
 */
#include "probes.h"

#include <gtest/gtest.h>

using namespace probe;

namespace {
// Records the phases a system sees, between the components' notes.
struct PhaseNotes : ss::System {
    void fixed_step(ss::Engine&, float) override { note("system.fixed"); }
    void animate(ss::Engine&, float) override { note("system.animate"); }
    void late(ss::Engine&, float) override { note("system.late"); }
    void render(ss::Engine&) override { note("system.render"); }
};
}  // namespace

TEST(Frame, PhasesRunInTheDocumentedOrder) {
    Fixture f;
    // With a fixed frame length set, the argument of frame() is ignored, and the 0.04 below would
    // not give two steps.
    f.engine.time().fixed_frame = 0.0f;  // frame lengths as given
    PhaseNotes sys;
    f.engine.add_system(&sys);
    std::vector<std::string> phases;
    f.engine.on_phase = [&](ss::Phase p) { phases.push_back(ss::phase_name(p)); };
    f.engine.create_object("a").add<Recorder>()->label = "a";
    ss::ObjectRef bo = f.engine.create_object("b");
    bo.add<Recorder>()->label = "b";
    // Adding the recorders has already logged their creation; only the notes of the frame itself
    // are compared.
    f.log.clear();
    f.engine.frame(0.04f);  // two fixed steps
    // Each fixed step runs the components and then the system before the next step begins, so the
    // group appears twice in full.
    const Journal expected{"a.first", "b.first", "a.fixed", "b.fixed", "system.fixed", "a.fixed", "b.fixed",
                           "system.fixed", "a.frame", "b.frame", "system.animate", "system.late", "system.render"};
    EXPECT_EQ(f.log, expected);
    const std::vector<std::string> expected_phases{"input", "first-frame", "fixed-step", "fixed-step", "frame",
                                                   "routines", "animate", "late", "render", "end-of-frame"};
    EXPECT_EQ(phases, expected_phases);
    bo.destroy();
    f.log.clear();
    phases.clear();
    // A frame of no length runs no fixed step, but the other hooks still run. b gets its frame
    // hook although destroy() was already called, and its destroy note comes after render.
    f.engine.frame(0.0f);
    EXPECT_EQ(f.log, (Journal{"a.frame", "b.frame", "system.animate", "system.late", "system.render", "b.destroy"}));
}

TEST(Frame, ComponentsMadeDuringAFrameStartOnTheNext) {
    Fixture f;
    struct Spawner : ss::Component {
        bool done = false;
        void on_frame() override {
            if (done) return;
            done = true;
            engine().create_object("late").add<Recorder>()->label = "late";
        }
    };
    f.engine.create_object("s").add<Spawner>();
    // The spawner acts in the frame phase, when first-frame and fixed-step are already over, so
    // the new recorder has only been created by the end of this frame.
    f.frame();
    EXPECT_EQ(f.log, (Journal{"r.create"}));  // label is set after creation
    f.frame();
    EXPECT_EQ(f.log, (Journal{"r.create", "late.first", "late.fixed", "late.frame"}));
}

TEST(Frame, InactiveAndDisabledComponentsGetNoHooks) {
    Fixture f;
    ss::ObjectRef o = f.engine.create_object("o");
    o.set_active(false);
    o.add<Recorder>();
    f.frame();
    EXPECT_TRUE(f.log.empty()) << "created only when its object becomes active";
    o.set_active(true);
    // Activating the object runs the held-back creation at once, without waiting for a frame.
    EXPECT_EQ(f.log, (Journal{"r.create"}));
    auto r = o.get<Recorder>();
    r->enabled = false;
    f.frame();
    EXPECT_EQ(f.log.size(), 1u);
    r->enabled = true;
    f.frame();
    // The first-frame hook was postponed while the component was disabled, not lost: it runs on
    // the first frame after enabling, ahead of the others.
    EXPECT_EQ(f.log, (Journal{"r.create", "r.first", "r.fixed", "r.frame"}));
}

struct StepCase { const char* name; float frame_seconds; float time_scale; int frames; int expected_steps; };

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, AccumulatorGivesTheExpectedNumberOfSteps) {
    const StepCase c = GetParam();
    ss::Engine e;
    int steps = 0;
    // A local class cannot use the local variable steps directly, so it counts through a pointer.
    struct Counter : ss::System { int* n; void fixed_step(ss::Engine&, float) override { ++*n; } } counter;
    counter.n = &steps;
    e.add_system(&counter);
    e.time().time_scale = c.time_scale;
    for (int i = 0; i < c.frames; ++i) e.frame(c.frame_seconds);
    EXPECT_EQ(steps, c.expected_steps);
}

// A step is 0.02 s of scaled time. At 60 Hz a frame is shorter than a step, so ten of the 60
// frames run none. With 0.05 s frames the first runs 2 steps and keeps 0.01 s, and the second has
// 0.06 s for 3. One second would need 50 steps but stops at 8. Half speed adds 0.01 s a frame, a
// step every second frame.
INSTANTIATE_TEST_SUITE_P(Table, FixedSteps, ::testing::Values(
    StepCase{"OneStepPerFrame", 0.02f, 1.0f, 10, 10},       // 50 Hz frames
    StepCase{"SixtyHertzFrames", 1.0f / 60, 1.0f, 60, 50},  // 50 steps a second
    StepCase{"EveryOtherFrame", 0.01f, 1.0f, 10, 5},
    StepCase{"RemainderCarriesOver", 0.05f, 1.0f, 2, 5},    // 2, then 3
    StepCase{"LongFrameCapped", 1.0f, 1.0f, 1, 8},          // the rest is dropped
    StepCase{"SlowedTime", 0.02f, 0.5f, 10, 5},
    StepCase{"Paused", 0.02f, 0.0f, 10, 0}),
    [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST(Frame, FixedDtModeIgnoresTheWallClock) {
    ss::Engine e(ss::EngineDef{1, 0.02f});
    e.frame(5.0f);
    e.frame(0.0f);
    // Two frames of 0.02 s each, whatever lengths were passed in.
    EXPECT_NEAR(e.time().time, 0.04, 1e-6);
    EXPECT_EQ(e.time().frame, 2u);
}

TEST(Frame, DeferredAndDelayedDestroy) {
    Fixture f;
    ss::ObjectRef parent = f.engine.create_object("p");
    ss::ObjectRef child = f.engine.create_object("c", parent);
    ss::ObjectRef later = f.engine.create_object("later");
    later.destroy(0.1f);
    parent.destroy();
    EXPECT_TRUE(child.alive());
    f.frame();
    EXPECT_FALSE(parent.alive());
    EXPECT_FALSE(child.alive()) << "children go with their parent";
    // The frame run above already counts towards the delay. The limit of 100 keeps the loop from
    // hanging if the object never goes.
    int frames = 1;
    while (later.alive() && frames < 100) { f.frame(); ++frames; }
    EXPECT_EQ(frames, 5) << "0.1 s at 0.02 s per frame";
    // Destroying what is already gone is harmless.
    parent.destroy();
    f.engine.destroy(parent, 1.0f);
    f.frame();
}

TEST(Frame, DestroyingAComponentAloneKeepsItsObject) {
    Fixture f;
    ss::ObjectRef o = f.engine.create_object("o");
    auto r = o.add<Recorder>();
    // Destroying a component is deferred just like destroying an object, so the reference stays
    // alive until the frame ends.
    f.engine.destroy(*r);
    EXPECT_TRUE(r.alive());
    f.frame();
    EXPECT_FALSE(r.alive());
    EXPECT_TRUE(o.alive());
    EXPECT_TRUE(o.get<Recorder>().empty());
}
