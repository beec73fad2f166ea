/*
 * Turns vibration requests into Java calls on a cached vibrator reference. Every operation runs
 * init() first, so callers need no set-up step. Only Pulse consults the stored setting; the other
 * operations go straight to the bridge.
 */
#include "game/feedback/control_vibrate.h"

#include "engine/store/store.h"

namespace game {

using ss::JavaArg;

ss::JavaBridge& ControlVibrate::bridge() {
    // platform_bridge_ owns its bridge and bridge_ merely points at the one in use, so a bridge
    // given to use_bridge() must outlive its use. After use_bridge(nullptr) the platform bridge
    // made earlier is taken up again, not built a second time.
    if (!bridge_) {
        if (!platform_bridge_) platform_bridge_ = ss::make_platform_java_bridge();
        bridge_ = platform_bridge_.get();
    }
    return *bridge_;
}

void ControlVibrate::use_bridge(ss::JavaBridge* b) {
    bridge_ = b;
    playerClass = {};
    currentActivity = {};
    vibrator = {};
    initialised = false;
}

void ControlVibrate::init() {
    if (initialised) return;
    initialised = true;  // once, even when a step fails: nothing is retried
    ss::JavaBridge& b = bridge();
    // The order is fixed: each lookup needs the reference found by the one before.
    playerClass = b.find_class(kPlayerClass);
    currentActivity = b.get_static_object(playerClass, "currentActivity");
    vibrator = b.call_object(currentActivity, "getSystemService", {JavaArg::String("vibrator")});
}

void ControlVibrate::Vibrate() {
    init();
    bridge().call_void(vibrator, "vibrate", {});
}

void ControlVibrate::Vibrate(int64_t milliseconds) {
    init();
    bridge().call_void(vibrator, "vibrate", {JavaArg::Long(milliseconds)});
}

void ControlVibrate::Vibrate(const std::vector<int64_t>& pattern, int32_t repeat) {
    init();
    bridge().call_void(vibrator, "vibrate", {JavaArg::LongArray(pattern), JavaArg::Int(repeat)});
}

void ControlVibrate::Cancel() {
    init();
    bridge().call_void(vibrator, "cancel", {});
}

bool ControlVibrate::Enabled(ss::Engine& e) {
    ss::Store* store = e.service<ss::Store>();
    return store && store->get_int(kSettingKey) == 1;
}

void ControlVibrate::Pulse(ss::Engine& e, int64_t milliseconds) {
    if (!Enabled(e)) {
        spdlog::debug("vibration is off in the settings: no {} ms pulse", milliseconds);
        return;
    }
    Vibrate(milliseconds);
}

bool ControlVibrate::HasVibrator() {
    init();
    return true;
}

}  // namespace game
