/*
 * Models the Android objects as a chain of kinds: find_class() gives a Class, get_static_object()
 * turns that into an Activity, call_object() into a Vibrator, and call_void() accepts nothing but
 * a Vibrator. A reference is a position in refs_, and kind_of() checks it at each step, so a link
 * taken out of order fails. The last step translates the arguments into a web pattern and passes
 * it to the sink.
 */
#include "engine/platform/java_bridge_web.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace ss {

std::vector<int64_t> web_vibration_pattern(const std::vector<int64_t>& android_pattern) {
    std::vector<int64_t> out;
    out.reserve(android_pattern.size() + 1);
    // The leading zero shifts every duration by one place, which swaps the meaning of on and off:
    // {100, 200, 50} (wait 100, buzz 200, wait 50) becomes {0, 100, 200, 50} (buzz 0, wait 100,
    // buzz 200, wait 50).
    out.push_back(0);
    for (int64_t d : android_pattern) out.push_back(std::max<int64_t>(d, 0));
    return out;
}

WebJavaBridge::WebJavaBridge(Sink sink) : sink_(std::move(sink)) {}

JavaRef WebJavaBridge::make(Kind k) {
    refs_.push_back(k);
    // The id is the size after the push, so the first reference is 1 and 0 stays free to mean
    // null.
    return JavaRef{uint32_t(refs_.size())};
}

WebJavaBridge::Kind WebJavaBridge::kind_of(JavaRef r) const {
    return r.id == 0 || r.id > refs_.size() ? Kind::None : refs_[r.id - 1];
}

JavaRef WebJavaBridge::find_class(std::string_view name) {
    // Any activity class of the game: the web page plays its part.
    if (name.find("GameActivity") == std::string_view::npos) {
        fail("class " + std::string(name) + " does not exist in the web build");
        return {};
    }
    return make(Kind::Class);
}

JavaRef WebJavaBridge::get_static_object(JavaRef cls, std::string_view field) {
    if (kind_of(cls) != Kind::Class || field != "currentActivity") {
        fail("static field " + std::string(field) + " does not exist in the web build");
        return {};
    }
    return make(Kind::Activity);
}

JavaRef WebJavaBridge::call_object(JavaRef target, std::string_view method, std::span<const JavaArg> args,
                                   std::string_view) {
    // The order of these tests matters: the argument is read only once the count is known to be 1,
    // and as a string only once its type is.
    const bool vibrator_service = kind_of(target) == Kind::Activity && method == "getSystemService" && args.size() == 1 &&
                                  args[0].type() == JavaArg::Type::String && args[0].as_string() == "vibrator";
    if (!vibrator_service) {
        fail("call " + std::string(method) + "(" + java_args_to_string(args) + ") is not available in the web build");
        return {};
    }
    return make(Kind::Vibrator);
}

bool WebJavaBridge::call_void(JavaRef target, std::string_view method, std::span<const JavaArg> args) {
    using T = JavaArg::Type;
    if (kind_of(target) != Kind::Vibrator) {
        fail("call " + std::string(method) + " on a null object");
        return false;
    }
    std::vector<int64_t> pattern;
    if (method == "vibrate" && args.empty()) {
        pattern = {kDefaultPulseMs};
    } else if (method == "vibrate" && args.size() == 1 && args[0].type() == T::Long) {
        // A negative length becomes a pulse of 0 ms, which is still a one-entry pattern and not
        // the empty one that cancel() sends.
        pattern = {std::max<int64_t>(args[0].as_long(), 0)};
    } else if (method == "vibrate" && args.size() == 2 && args[0].type() == T::LongArray && args[1].type() == T::Int) {
        pattern = web_vibration_pattern(args[0].as_longs());
        if (args[1].as_int() >= 0) spdlog::info("vibration: the web cannot repeat a pattern; it plays once");
    } else if (method == "cancel" && args.empty()) {
        pattern = {};
    } else {
        fail("the vibrator has no method " + std::string(method) + java_method_descriptor(args, "V"));
        return false;
    }
    // A bridge built with an empty sink still validates calls and answers true; the pattern then
    // goes nowhere.
    if (sink_) sink_(pattern);
    return true;
}

void WebJavaBridge::release(JavaRef ref) {
    // The slot is blanked but kept, since removing it would shift the ids of later references.
    if (ref.id != 0 && ref.id <= refs_.size()) refs_[ref.id - 1] = Kind::None;
}

#if defined(__EMSCRIPTEN__)
std::unique_ptr<JavaBridge> make_web_java_bridge() {
    return std::make_unique<WebJavaBridge>([](const std::vector<int64_t>& p) {
        // The script reads the values through HEAPF64, so they are converted to doubles first;
        // shifting the byte address right by 3 gives the index of an 8-byte element. The script
        // runs before EM_ASM returns, while this vector is still alive.
        std::vector<double> ms(p.begin(), p.end());
        // Browsers refuse (and complain about) vibration before the page's
        // first tap, so none is asked for until then.
        EM_ASM({
            if (!navigator.vibrate) return;
            if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
            const p = [];
            for (let i = 0; i < $1; ++i) p.push(HEAPF64[($0 >> 3) + i]);
            navigator.vibrate(p.length ? p : 0);
        }, ms.data(), int(ms.size()));
    });
}
#endif

}  // namespace ss
