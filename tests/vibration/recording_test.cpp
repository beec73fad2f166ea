// ControlVibrate on the recording bridge, the one the desktop game runs with.
#include "engine/platform/java_bridge_recording.h"
#include "game/feedback/control_vibrate.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

namespace {

using ss::JavaArg;
using ss::JavaCall;

class RecordedVibration : public ::testing::Test {
protected:
    void SetUp() override { game::ControlVibrate::use_bridge(&bridge); }
    // Runs before the fixture's bridge member is destroyed, so ControlVibrate is not left pointing
    // at it.
    void TearDown() override { game::ControlVibrate::use_bridge(nullptr); }
    ss::RecordingJavaBridge bridge;
};

TEST_F(RecordedVibration, InitialisesOnceThenCallsTheVibratorWithJavaTypes) {
    LogCapture log;
    game::ControlVibrate::Vibrate(20);
    game::ControlVibrate::Vibrate({0, 250, 100}, 1);
    game::ControlVibrate::Cancel();
    game::ControlVibrate::Vibrate();
    EXPECT_TRUE(game::ControlVibrate::HasVibrator());

    const auto& calls = bridge.calls();
    // Three calls to reach the vibrator (class, activity, service) plus four operations;
    // HasVibrator records nothing. The ASSERT stops the test before the indexing below could run
    // past the end.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].kind, JavaCall::Kind::FindClass);
    EXPECT_EQ(calls[0].name, game::ControlVibrate::kPlayerClass);
    EXPECT_EQ(calls[1].kind, JavaCall::Kind::GetStatic);
    EXPECT_EQ(calls[1].name, "currentActivity");
    EXPECT_EQ(calls[2].name, "getSystemService");
    // A target is recorded as text naming the call or field the object came from.
    EXPECT_EQ(calls[2].target, "currentActivity");
    EXPECT_EQ(calls[2].descriptor, "(Ljava/lang/String;)Ljava/lang/Object;");
    EXPECT_EQ(calls[2].args, std::vector<JavaArg>{JavaArg::String("vibrator")});

    struct Expected { const char* method; const char* descriptor; std::vector<JavaArg> args; };
    const Expected expected[] = {
        {"vibrate", "(J)V", {JavaArg::Long(20)}},
        {"vibrate", "([JI)V", {JavaArg::LongArray({0, 250, 100}), JavaArg::Int(1)}},
        {"cancel", "()V", {}},
        {"vibrate", "()V", {}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // Skips the three set-up calls.
        const JavaCall& c = calls[3 + i];
        EXPECT_EQ(c.kind, JavaCall::Kind::CallVoid);
        EXPECT_EQ(c.target, "getSystemService(\"vibrator\")");
        EXPECT_EQ(c.name, expected[i].method);
        EXPECT_EQ(c.descriptor, expected[i].descriptor);
        EXPECT_EQ(c.args, expected[i].args);
    }
    // A long, not an int, even though 20 would fit one.
    EXPECT_NE(calls[3].args[0], JavaArg::Int(20));
    // The L suffix marks a Java long in the logged text.
    EXPECT_TRUE(log.has("[info] java: getSystemService(\"vibrator\").vibrate(20L) (J)V")) << log.text();
}

TEST_F(RecordedVibration, ANewBridgeIsInitialisedAfreshAndTheDesktopDefaultRecords) {
    game::ControlVibrate::Vibrate(20);
    ss::RecordingJavaBridge other;
    game::ControlVibrate::use_bridge(&other);
    game::ControlVibrate::Vibrate(20);
    // Three set-up calls and one vibrate; the second Vibrate adds nothing here because it went to
    // the other bridge.
    EXPECT_EQ(bridge.calls().size(), 4u);
    // The vibrator found through the first bridge is not reused: the new bridge gets its own
    // lookup.
    EXPECT_EQ(other.calls_of("getSystemService").size(), 1u);
    EXPECT_EQ(other.calls_of("vibrate").size(), 1u);

    // Null selects the default bridge. It also drops the pointer to other, a local that is
    // destroyed before TearDown runs.
    game::ControlVibrate::use_bridge(nullptr);
    // The pointer form of dynamic_cast gives null for another bridge type, so a mismatch fails the
    // check instead of throwing.
    EXPECT_NE(dynamic_cast<ss::RecordingJavaBridge*>(&game::ControlVibrate::bridge()), nullptr);
}

}  // namespace
