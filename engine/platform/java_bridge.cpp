/*
 * Turns typed arguments into the two texts a Java call needs, a JNI descriptor that selects the
 * overload and a readable form for logs, and keeps the failure record that backends share. The
 * bridge backend is chosen at compile time from the target platform.
 */
#include "engine/platform/java_bridge.h"

#include "engine/platform/java_bridge_jni.h"
#include "engine/platform/java_bridge_recording.h"
#include "engine/platform/java_bridge_web.h"

#include <spdlog/spdlog.h>

namespace ss {

const char* JavaArg::descriptor() const {
    switch (type_) {
    case Type::Long: return "J";
    case Type::Int: return "I";
    case Type::LongArray: return "[J";
    case Type::String: return "Ljava/lang/String;";
    }
    return "";
}

std::string JavaArg::to_string() const {
    switch (type_) {
    case Type::Long: return std::to_string(long_) + "L";
    case Type::Int: return std::to_string(int_);
    case Type::LongArray: {
        std::string s = "[";
        for (size_t i = 0; i < longs_.size(); ++i) {
            if (i) s += ", ";
            s += std::to_string(longs_[i]) + "L";
        }
        return s + "]";
    }
    case Type::String: return "\"" + text_ + "\"";
    }
    return "";
}

// One String argument and the return descriptor "V" give "(Ljava/lang/String;)V"; no separator
// goes between arguments.
std::string java_method_descriptor(std::span<const JavaArg> args, std::string_view return_descriptor) {
    std::string d = "(";
    for (const JavaArg& a : args) d += a.descriptor();
    d += ")";
    d += return_descriptor;
    return d;
}

// The result is a field-type descriptor with L and ; around the name, unlike the bare slashed name
// that a JNI class lookup takes.
std::string java_object_descriptor(std::string_view class_name) {
    std::string d = "L";
    for (char c : class_name) d += c == '.' ? '/' : c;
    d += ";";
    return d;
}

std::string java_args_to_string(std::span<const JavaArg> args) {
    std::string s;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += args[i].to_string();
    }
    return s;
}

void JavaBridge::fail(std::string message) {
    ++errors_;
    // Logged before the move below, which leaves `message` without its text.
    spdlog::error("java bridge: {}", message);
    last_error_ = std::move(message);
}

std::unique_ptr<JavaBridge> make_platform_java_bridge() {
#if defined(__ANDROID__)
    return make_android_java_bridge();
#elif defined(__EMSCRIPTEN__)
    return make_web_java_bridge();
#else
    return std::make_unique<RecordingJavaBridge>();
#endif
}

}  // namespace ss
