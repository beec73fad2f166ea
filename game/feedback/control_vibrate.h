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
//
// The player's setting wins: Pulse() is the vibration the game gives on its
// own (every level start), and it only runs while the stored setting
// "Vibrate" is 1; with the setting off, or never set, nothing vibrates. The
// settings' own toggle calls Vibrate() directly, once the setting is on.
#pragma once

#include "engine/core/engine.h"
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

    // The stored vibration setting of the engine's store: "Vibrate" is 1.
    // False without a store.
    static constexpr const char* kSettingKey = "Vibrate";
    static bool Enabled(ss::Engine& e);
    // A pulse of `milliseconds` when Enabled(e); otherwise nothing.
    static void Pulse(ss::Engine& e, int64_t milliseconds);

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
