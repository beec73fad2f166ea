// ControlVibrate on the web build's bridge: the vibrator's calls become the
// web's vibration patterns (on, off, ... in ms); anything else fails as a
// missing Java member would, without a crash.
#include "engine/platform/java_bridge_web.h"
#include "game/feedback/control_vibrate.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

namespace {

using Pattern = std::vector<int64_t>;

class WebVibration : public ::testing::Test {
protected:
    void SetUp() override { game::ControlVibrate::use_bridge(&bridge); }
    void TearDown() override { game::ControlVibrate::use_bridge(nullptr); }
    std::vector<Pattern> sent;
    ss::WebJavaBridge bridge{[this](const Pattern& p) { sent.push_back(p); }};
};

TEST_F(WebVibration, EveryOperationSendsTheWebPattern) {
    LogCapture log;
    game::ControlVibrate::Vibrate(20);
    game::ControlVibrate::Vibrate({100, 250, 50, 300}, -1);  // Android: wait 100, buzz 250, wait 50, buzz 300
    game::ControlVibrate::Vibrate({0, 80}, 0);                // a repeat the web cannot do: played once
    game::ControlVibrate::Vibrate(-5);
    game::ControlVibrate::Cancel();
    game::ControlVibrate::Vibrate();
    EXPECT_TRUE(game::ControlVibrate::HasVibrator());
    const std::vector<Pattern> expected = {
        {20}, {0, 100, 250, 50, 300}, {0, 0, 80}, {0}, {}, {ss::WebJavaBridge::kDefaultPulseMs}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(bridge.error_count(), 0u);
}

TEST_F(WebVibration, UnknownClassesMembersAndReleasedReferencesFailWithoutASend) {
    LogCapture log;
    using ss::JavaArg;
    EXPECT_TRUE(bridge.find_class("java/lang/Thread").null());
    const ss::JavaRef cls = bridge.find_class(game::ControlVibrate::kPlayerClass);
    ASSERT_FALSE(cls.null());
    EXPECT_TRUE(bridge.get_static_object(cls, "mainLooper").null());
    const ss::JavaRef activity = bridge.get_static_object(cls, "currentActivity");
    EXPECT_TRUE(bridge.call_object(activity, "getSystemService", {JavaArg::String("camera")}).null());
    EXPECT_TRUE(bridge.call_object(activity, "getSystemService", {JavaArg::Int(1)}).null());
    const ss::JavaRef vibrator = bridge.call_object(activity, "getSystemService", {JavaArg::String("vibrator")});
    ASSERT_FALSE(vibrator.null());
    EXPECT_FALSE(bridge.call_void(activity, "vibrate", {JavaArg::Long(10)}));       // not the vibrator
    EXPECT_FALSE(bridge.call_void(vibrator, "vibrate", {JavaArg::Int(10)}));        // vibrate(int) does not exist
    EXPECT_FALSE(bridge.call_void(vibrator, "vibrate", {JavaArg::LongArray({1})})); // the repeat index is missing
    EXPECT_FALSE(bridge.call_void(vibrator, "explode", {}));
    bridge.release(vibrator);
    EXPECT_FALSE(bridge.call_void(vibrator, "cancel", {}));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(bridge.error_count(), 9u);
    EXPECT_NE(bridge.last_error().find("null object"), std::string::npos) << bridge.last_error();
}

TEST(WebVibrationPattern, LeadsWithAZeroPulseAndClampsNegativeDurations) {
    EXPECT_EQ(ss::web_vibration_pattern({}), Pattern({0}));
    EXPECT_EQ(ss::web_vibration_pattern({30, -4, 60}), Pattern({0, 30, 0, 60}));
}

}  // namespace
