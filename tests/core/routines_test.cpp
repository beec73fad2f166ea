/*
 * Checks when coroutines run by the engine start, resume and end. Timed supplies coroutines that
 * stamp their notes with the frame number, and start_routine hands them to the engine with the
 * component that owns them. The part before the first co_await runs without waiting for a frame;
 * later parts run inside frame(), until the routine finishes, is stopped, throws or loses its
 * object.
 */
#include "probes.h"

#include <gtest/gtest.h>

using namespace probe;

namespace {
class Timed : public ss::Component {
public:
    // The text is taken by value so that it lives in the coroutine's own state; a reference to the
    // caller's temporary would dangle after the first wait.
    ss::Routine wait_then_note(float seconds, std::string what) {
        note(what + ".start@" + std::to_string(engine().time().frame));
        co_await ss::wait_seconds(seconds);
        note(what + ".end@" + std::to_string(engine().time().frame));
    }
    ss::Routine each_frame(int n) {
        for (int i = 0; i < n; ++i) {
            note("tick@" + std::to_string(engine().time().frame));
            co_await ss::next_frame();
        }
    }
    ss::Routine broken() {
        co_await ss::next_frame();
        ss::ObjectRef nothing;
        // name() throws before note() is called, so this routine leaves nothing in the journal.
        note("broken." + nothing.name());
    }
};
}  // namespace

TEST(Routines, WaitSecondsAndNextFrame) {
    Fixture f;
    auto t = f.engine.create_object("t").add<Timed>();
    f.frame();  // frame 1
    f.engine.start_routine(*t, t->wait_then_note(0.1f, "a"));
    f.engine.start_routine(*t, t->each_frame(3));
    for (int i = 0; i < 8; ++i) f.frame();
    // 0.1 s at 0.02 s a frame is five frames, so a wait begun in frame 1 ends in frame 6. The
    // first tick comes at the start, in frame 1, not one frame later.
    const Journal expected{"a.start@1", "tick@1", "tick@2", "tick@3", "a.end@6"};
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(f.engine.routine_count(), 0u);
}

TEST(Routines, EachCallStartsANewRoutineAndAHandleStopsOne) {
    Fixture f;
    auto t = f.engine.create_object("t").add<Timed>();
    auto first = f.engine.start_routine(*t, t->wait_then_note(0.04f, "x"));
    f.engine.start_routine(*t, t->wait_then_note(0.04f, "y"));
    EXPECT_EQ(f.engine.routine_count(), 2u);
    f.engine.stop_routine(first);
    for (int i = 0; i < 4; ++i) f.frame();
    // Stopping does not undo "x.start", which was noted before the stop. For y, 0.04 s is two
    // frames, hence frame 2.
    EXPECT_EQ(f.log, (Journal{"x.start@0", "y.start@0", "y.end@2"}));
}

TEST(Routines, EndWithTheirObjectDestroyedOrDeactivated) {
    Fixture f;
    ss::ObjectRef a = f.engine.create_object("a");
    ss::ObjectRef b = f.engine.create_object("b");
    auto ta = a.add<Timed>();
    auto tb = b.add<Timed>();
    f.engine.start_routine(*ta, ta->wait_then_note(0.1f, "a"));
    f.engine.start_routine(*tb, tb->wait_then_note(0.1f, "b"));
    f.frame();
    a.destroy();
    b.set_active(false);
    // Ten frames are twice what the 0.1 s wait needs, so a routine still running would have noted
    // its end.
    for (int i = 0; i < 10; ++i) f.frame();
    EXPECT_EQ(f.log, (Journal{"a.start@0", "b.start@0"}));
    EXPECT_EQ(f.engine.routine_count(), 0u);
}

TEST(Routines, AMissingReferenceEndsOnlyThatRoutine) {
    Fixture f;
    auto t = f.engine.create_object("t").add<Timed>();
    f.engine.start_routine(*t, t->broken());
    f.engine.start_routine(*t, t->each_frame(3));
    for (int i = 0; i < 4; ++i) f.frame();
    EXPECT_EQ(f.log, (Journal{"tick@0", "tick@1", "tick@2"}));
    EXPECT_EQ(f.engine.errors_caught(), 1u);
    EXPECT_NE(f.engine.last_error().find("Timed.routine: missing reference"), std::string::npos);
}
