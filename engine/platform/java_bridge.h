// The bridge to the Java side of the Android application.
//
// Native code reaches Android services (the vibrator, for one) by finding a
// Java class, reading one of its static object fields and calling methods on
// the objects it gets back. JavaBridge is that small set of verbs; two
// backends implement it:
//   JniJavaBridge        (java_bridge_jni.h) real calls through JNI; on
//                        Android it takes the JNI environment from SDL
//   RecordingJavaBridge  (java_bridge_recording.h) no Java at all: records
//                        and logs every call; the desktop game uses it
//
// Java objects are named by JavaRef, a small id into the bridge's own table
// (the JNI backend keeps a global reference per id). A JavaRef belongs to the
// bridge that made it; id 0 is Java's null. References stay valid until
// release() or the bridge's end.
//
// Arguments are typed explicitly (JavaArg::Long, ::Int, ::LongArray,
// ::String) because Java picks an overload by the exact parameter types: a
// duration must arrive as a long to reach vibrate(long), not vibrate(int).
//
// Failures (class or field or method not found, a Java exception, a null
// target) never throw and never crash: the pending Java exception is
// cleared, one error line goes to the log, last_error() keeps the text and
// the call answers null / false.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ss {

// A Java object (or class) held by a bridge; 0 is null.
struct JavaRef {
    uint32_t id = 0;
    bool null() const { return id == 0; }
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const JavaRef&, const JavaRef&) = default;
};

// One argument of a Java call, with its Java type.
class JavaArg {
public:
    enum class Type { Long, Int, LongArray, String };

    static JavaArg Long(int64_t v) { JavaArg a(Type::Long); a.long_ = v; return a; }               // Java long (J)
    static JavaArg Int(int32_t v) { JavaArg a(Type::Int); a.int_ = v; return a; }                  // Java int (I)
    static JavaArg LongArray(std::vector<int64_t> v) { JavaArg a(Type::LongArray); a.longs_ = std::move(v); return a; }  // long[] ([J)
    static JavaArg String(std::string utf8) { JavaArg a(Type::String); a.text_ = std::move(utf8); return a; }            // java.lang.String

    Type type() const { return type_; }
    int64_t as_long() const { return long_; }
    int32_t as_int() const { return int_; }
    const std::vector<int64_t>& as_longs() const { return longs_; }
    const std::string& as_string() const { return text_; }
    // JNI type descriptor: "J", "I", "[J" or "Ljava/lang/String;".
    const char* descriptor() const;
    // For logs: 20L, 3, [0L, 100L], "vibrator".
    std::string to_string() const;

    friend bool operator==(const JavaArg&, const JavaArg&) = default;

private:
    explicit JavaArg(Type t) : type_(t) {}
    Type type_;
    int64_t long_ = 0;
    int32_t int_ = 0;
    std::vector<int64_t> longs_;
    std::string text_;
};

// The JNI method descriptor for these arguments and a return type given as a
// descriptor ("V" for void, "Ljava/lang/Object;" ...): "([JI)V".
std::string java_method_descriptor(std::span<const JavaArg> args, std::string_view return_descriptor);
// "java.lang.Object" or "java/lang/Object" -> "Ljava/lang/Object;".
std::string java_object_descriptor(std::string_view class_name);
// Arguments for logs: "20L, 3".
std::string java_args_to_string(std::span<const JavaArg> args);

class JavaBridge {
public:
    virtual ~JavaBridge() = default;

    // The class of that name ("org/slidestack/game/GameActivity" or with dots); null when not found.
    virtual JavaRef find_class(std::string_view name) = 0;
    // The value of the public static object field `field` of `cls`; null when missing or null.
    virtual JavaRef get_static_object(JavaRef cls, std::string_view field) = 0;
    // Calls the void method `method(args)` on `target`; false when it could not be called or threw.
    virtual bool call_void(JavaRef target, std::string_view method, std::span<const JavaArg> args) = 0;
    // Calls `method(args)` declared to return `return_class`; the result, or null on failure.
    virtual JavaRef call_object(JavaRef target, std::string_view method, std::span<const JavaArg> args,
                                std::string_view return_class = "java/lang/Object") = 0;
    // Lets go of a reference; later uses of it fail as null.
    virtual void release(JavaRef ref) = 0;

    // The last failure's message ("" when none yet) and how many there were.
    const std::string& last_error() const { return last_error_; }
    uint64_t error_count() const { return errors_; }

    // Shorthands for fixed argument lists.
    bool call_void(JavaRef target, std::string_view method, std::initializer_list<JavaArg> args) {
        return call_void(target, method, std::span<const JavaArg>(args.begin(), args.size()));
    }
    JavaRef call_object(JavaRef target, std::string_view method, std::initializer_list<JavaArg> args,
                        std::string_view return_class = "java/lang/Object") {
        return call_object(target, method, std::span<const JavaArg>(args.begin(), args.size()), return_class);
    }

protected:
    // Logs "java bridge: <message>" as an error and keeps it as last_error().
    void fail(std::string message);

private:
    std::string last_error_;
    uint64_t errors_ = 0;
};

// The verbs of JavaBridge as a backend declares them, once for all backends:
// write SS_JAVA_BRIDGE_VERBS in the public part of the backend's class and
// define the five functions; the shorthands for fixed argument lists stay
// visible beside the overrides.
#define SS_JAVA_BRIDGE_VERBS                                                                                  \
    JavaRef find_class(std::string_view name) override;                                                       \
    JavaRef get_static_object(JavaRef cls, std::string_view field) override;                                  \
    bool call_void(JavaRef target, std::string_view method, std::span<const JavaArg> args) override;         \
    JavaRef call_object(JavaRef target, std::string_view method, std::span<const JavaArg> args,               \
                        std::string_view return_class = "java/lang/Object") override;                         \
    void release(JavaRef ref) override;                                                                       \
    using JavaBridge::call_object;                                                                            \
    using JavaBridge::call_void;

// The bridge of this platform: JNI through SDL on Android, a recording
// bridge elsewhere.
std::unique_ptr<JavaBridge> make_platform_java_bridge();

}  // namespace ss
