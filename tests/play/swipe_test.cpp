// SwipeControl against scripted pointer input: dead zone, direction rules,
// one swipe per press, flicks and taps decided from the press and release
// events, and winlevel.
#include "engine/core/engine.h"
#include "game/play/swipe_control.h"
#include "game/screens/ingame_screens.h"

#include <gtest/gtest.h>

namespace {

using ss::InputEvent;
using K = InputEvent::Kind;

// Pointer coordinates have y growing upwards, so a move from y 500 to y 621 must raise the up
// flag.
InputEvent down(float x, float y) { return {K::PointerDown, {x, y}, {}}; }
InputEvent move(float x, float y) { return {K::PointerMove, {x, y}, {}}; }
InputEvent up(float x, float y) { return {K::PointerUp, {x, y}, {}}; }

struct SwipeRig {
    ss::Engine engine;
    ss::ScriptedInput input;
    game::SwipeControl* swipe = nullptr;
    // Counts on across calls of run(), so a second call on the same rig goes on with the press
    // that the first one left open.
    uint64_t next_frame = 1;

    SwipeRig() {
        engine.set_input_source(&input);
        ss::ObjectRef o = engine.create_object("Player");
        swipe = o.add<game::SwipeControl>().get();
    }

    // Which flag each frame raised: one letter per frame, '.' for none.
    std::string run(const std::vector<std::vector<InputEvent>>& frames) {
        std::string out;
        for (const auto& events : frames) {
            // Events are scheduled for the frame about to run, so next_frame has to stay in step
            // with the engine's own frame count.
            for (const InputEvent& ev : events) input.at(next_frame, ev);
            engine.frame(0.016f);
            ++next_frame;
            // The chain of letters below would hide a second flag behind the first, so the raised
            // flags are summed and checked here.
            const int raised = swipe->swipe_left + swipe->swipe_right + swipe->swipe_up + swipe->swipe_down;
            EXPECT_LE(raised, 1) << "more than one flag in frame " << next_frame - 1;
            out += swipe->swipe_left ? 'L' : swipe->swipe_right ? 'R' : swipe->swipe_up ? 'U' : swipe->swipe_down ? 'D' : '.';
        }
        return out;
    }
};

struct DragCase {
    const char* name;
    float dx, dy;
    char expected;
};

// The drag's length must exceed 120, strictly: 120 raises nothing and 121 does. At (100, 100)
// neither axis reaches 120, but the length is about 141, so a swipe fires and the tie goes to the
// vertical axis. At (130, -129) one pixel more decides for R.
TEST(SwipeControl, DragsGiveTheFlagOfTheDominantAxisBeyondTheDeadZone) {
    const DragCase cases[] = {
        {"exactly the dead zone up", 0, 120, '.'},
        {"one pixel more up", 0, 121, 'U'},
        {"diagonal tie goes vertical", 100, 100, 'U'},
        {"diagonal tie downwards", -100, -100, 'D'},
        {"mostly left", -130, 20, 'L'},
        {"just more right than down", 130, -129, 'R'},
        {"exactly the dead zone left", -120, 0, '.'},
        {"down", 0, -300, 'D'},
    };
    for (const DragCase& c : cases) {
        SwipeRig rig;
        const std::string got = rig.run({{down(500, 500)}, {move(500 + c.dx, 500 + c.dy)}, {}});
        const std::string want = std::string(".") + c.expected + ".";
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(SwipeControl, OnePressGivesOneSwipeUntilTheNextPress) {
    SwipeRig rig;
    const std::string got = rig.run({
        {down(0, 0)}, {move(200, 0)},           // fires right
        {move(700, 0)}, {move(700, 600)},       // same finger: nothing more
        {up(700, 600)}, {down(100, 100)}, {move(100, -100)},  // new press: down
    });
    // The 600 pixels upwards after the first swipe would give a U if the press were still tracked.
    // Firing ends the tracking, which is also why is_swipe is false with the second press still
    // held.
    EXPECT_EQ(got, ".R....D");
    EXPECT_FALSE(rig.swipe->is_swipe);
}

TEST(SwipeControl, ReleaseForgetsThePressBeforeTheDeadZone) {
    SwipeRig rig;
    EXPECT_EQ(rig.run({{down(0, 0)}, {move(0, 100)}, {up(0, 100)}, {move(0, 400)}}), "....");
    EXPECT_FALSE(rig.swipe->is_swipe);
}

struct EventCase {
    const char* name;
    std::vector<std::vector<InputEvent>> frames;
    const char* expected;  // one letter per frame
};

TEST(SwipeControl, PressAndReleaseEventsDecideFlicksTapsAndJumps) {
    // Movement is measured from the press point, not from where the press frame ended: in the jump
    // case 130 from the press fires, while 70 from the first frame's end would not. In the "..RD."
    // case the release raises R in the third frame, and the complete second press waits for the
    // fourth, because a frame raises at most one flag.
    const EventCase cases[] = {
        {"flick inside one frame", {{down(0, 0), move(90, 0), up(200, 0)}, {}}, "R."},
        {"flick over two frames, released beyond the dead zone", {{down(0, 0), move(0, -50)}, {up(0, -200)}, {}}, ".D."},
        {"flick over three frames", {{down(0, 0)}, {move(-60, 0)}, {up(-200, 0)}}, "..L"},
        {"the press frame's own movement counts (jump, then drag)", {{down(0, 0), move(60, 0)}, {move(130, 0)}}, ".R"},
        {"tap: no swipe and nothing tracked after it", {{down(10, 10), up(10, 10)}, {move(10, 300)}}, ".."},
        {"tap with a little movement", {{down(0, 0)}, {move(30, 0)}, {up(40, 10)}, {move(400, 0)}}, "...."},
        {"diagonal tie on release goes vertical", {{down(0, 0), up(100, 100)}}, "U"},
        {"diagonal tie downwards on release", {{down(0, 0), up(-100, -100)}}, "D"},
        {"exactly the dead zone on release", {{down(0, 0), up(0, 120)}}, "."},
        {"the end of one press and a whole flick in one frame: both, one per frame",
         {{down(0, 0)}, {move(50, 0)}, {up(200, 0), down(500, 500), up(500, 200)}, {}, {}}, "..RD."},
        {"a short press ends and a new one starts in the same frame",
         {{down(0, 0)}, {up(50, 0), down(300, 300)}, {move(300, 450)}}, "..U"},
    };
    for (const EventCase& c : cases) {
        SwipeRig rig;
        EXPECT_EQ(rig.run(c.frames), c.expected) << c.name;
    }
}

TEST(SwipeControl, WinlevelIgnoresAFlickInsideOneFrame) {
    SwipeRig rig;
    rig.swipe->winlevel = true;
    EXPECT_EQ(rig.run({{down(0, 0), up(0, 300)}, {}}), "..");
    EXPECT_FALSE(rig.swipe->is_swipe);
}

TEST(SwipeControl, WinlevelIgnoresNewPressesButLetsATrackingFinish) {
    SwipeRig rig;
    rig.swipe->winlevel = true;
    EXPECT_EQ(rig.run({{down(0, 0)}, {move(0, 300)}, {up(0, 300)}}), "...");
    EXPECT_FALSE(rig.swipe->is_swipe);

    // winlevel blocks the start of a tracking, not its end: the press made while it was false
    // lives on into the next run(), where the move of 300 to the left still fires.
    rig.swipe->winlevel = false;
    EXPECT_EQ(rig.run({{down(0, 0)}}), ".");
    rig.swipe->winlevel = true;  // set while tracking
    EXPECT_EQ(rig.run({{move(-300, 0)}}), "L");
}

TEST(SwipeControl, TheLayoutCanWidenTheDeadZone) {
    SwipeRig rig;
    rig.swipe->deadzone = 300.0f;
    EXPECT_EQ(rig.run({{down(0, 0)}, {move(0, 250)}, {move(0, 301)}}), "..U");
}

TEST(SwipeControl, FlagsLastExactlyOneFrame) {
    SwipeRig rig;
    // The finger stays down in the last two frames, yet the flag is gone, so a reader has to look
    // in the very frame that raises it.
    EXPECT_EQ(rig.run({{down(0, 0)}, {move(0, -200)}, {}, {}}), ".D..");
}

}  // namespace
