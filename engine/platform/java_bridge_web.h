// The web backend of the Java bridge: the browser has no Java, so this
// bridge stands in for the one Android service the game reaches through it,
// the vibrator, and turns its calls into the web's vibration call
// (navigator.vibrate, which takes on/off durations in milliseconds).
//
// The chain the game walks (a class, its static "currentActivity",
// getSystemService("vibrator")) answers references as on Android; any other
// class, field, service or method fails like a missing one on the real
// bridge (a logged error, null / false). The vibrator's methods:
//   vibrate()                a pulse of kDefaultPulseMs
//   vibrate(long ms)         one pulse of ms (negative: none)
//   vibrate(long[] p, int r) Android's pattern (off, on, off, on ...) played
//                            once as the web's (on, off, ...) pattern; the
//                            web cannot repeat, so r >= 0 plays it once too
//   cancel()                 stops a running vibration (an empty pattern)
// Every call hands the web pattern to `sink`: navigator.vibrate in the web
// build (make_web_java_bridge), anything in tests.
#pragma once

#include "engine/platform/java_bridge.h"

#include <functional>
#include <memory>
#include <vector>

namespace ss {

class WebJavaBridge : public JavaBridge {
public:
    static constexpr int64_t kDefaultPulseMs = 400;
    using Sink = std::function<void(const std::vector<int64_t>& pattern)>;  // web pattern: on, off, on ...; empty: stop

    explicit WebJavaBridge(Sink sink);
    SS_JAVA_BRIDGE_VERBS

private:
    enum class Kind { None, Class, Activity, Vibrator };
    Kind kind_of(JavaRef r) const;
    JavaRef make(Kind k);

    Sink sink_;
    std::vector<Kind> refs_;  // by id - 1; None once released
};

// Android's vibration pattern (off, on, off, on ... in ms) as the web's (on,
// off, on ...): a leading 0 ms pulse, negative durations as 0.
std::vector<int64_t> web_vibration_pattern(const std::vector<int64_t>& android_pattern);

#if defined(__EMSCRIPTEN__)
// The bridge whose sink is navigator.vibrate (nothing where the browser has
// none, or before the page's first tap, when browsers refuse it).
std::unique_ptr<JavaBridge> make_web_java_bridge();
#endif

}  // namespace ss
