// ControlVibrate: makes the phone vibrate through the Android vibrator
// service, reached over the Java bridge. A static class: its only state is
// three Java references, set together before its first operation runs
// (class -> static "currentActivity" -> getSystemService("vibrator")) and
// kept for the rest of the run.
//
// The Android side provides kPlayerClass, the activity class (a subclass of
// SDL's activity) whose `public static Activity currentActivity` it sets in
// onCreate. On the desktop the platform's bridge records and logs the calls
// instead. A failing Java call (a missing class, method or service) is a
// logged error of the bridge, never a crash.
#pragma once

#include "engine/platform/java_bridge.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game {

class ControlVibrate {
public:
    static constexpr const char* kPlayerClass = "org/slidestack/game/GameActivity";

    // vibrate() on the vibrator.
    static void Vibrate();
    // vibrate(long): a pulse of `milliseconds`.
    static void Vibrate(int64_t milliseconds);
    // vibrate(long[], int): the pattern (off/on durations in ms) and the repeat index (-1: once).
    static void Vibrate(const std::vector<int64_t>& pattern, int32_t repeat);
    // cancel(): stops a running vibration.
    static void Cancel();
    // Always true.
    static bool HasVibrator();

    // The bridge the operations use: the platform's unless use_bridge() set
    // another. Setting one (nullptr: back to the platform's) drops the three
    // references, so the next operation initialises again on that bridge.
    static ss::JavaBridge& bridge();
    static void use_bridge(ss::JavaBridge* bridge);

private:
    static bool isAndroid() { return true; }
    static void init();

    static inline ss::JavaRef playerClass;
    static inline ss::JavaRef currentActivity;
    static inline ss::JavaRef vibrator;
    static inline bool initialised = false;
    static inline ss::JavaBridge* bridge_ = nullptr;
    static inline std::unique_ptr<ss::JavaBridge> platform_bridge_;
};

}  // namespace game
