// The JNI backend of the Java bridge.
//
// Every operation asks its environment source for the JNIEnv of the calling
// thread (on Android: SDL_AndroidGetJNIEnv, which attaches the thread when
// needed; in tests: the env of a JVM the test created), works inside its own
// JNI local frame, and keeps the objects it hands out as global references
// until release() or the bridge's end.
//
// Static fields are found by reflection (Class.getField), so the caller needs
// only the field's name, not its declared type. Methods are looked up by name
// and the exact descriptor built from the typed arguments ("(J)V", "([JI)V",
// "(Ljava/lang/String;)Ljava/lang/Object;"), which is how Java's overloads
// are told apart. Strings go to Java as UTF-16 (invalid UTF-8 becomes U+FFFD).
//
// Any Java exception is cleared and turned into a logged error naming the
// operation and the exception's text; the call then answers null / false.
#pragma once

#include "engine/platform/java_bridge.h"

#if defined(SLIDESTACK_HAVE_JNI) || defined(__ANDROID__)
#include <jni.h>

#include <functional>
#include <vector>

namespace ss {

class JniJavaBridge : public JavaBridge {
public:
    using EnvSource = std::function<JNIEnv*()>;
    explicit JniJavaBridge(EnvSource env);
    ~JniJavaBridge() override;
    JniJavaBridge(const JniJavaBridge&) = delete;
    JniJavaBridge& operator=(const JniJavaBridge&) = delete;

    SS_JAVA_BRIDGE_VERBS

    // The global reference behind `ref` (owned by the bridge); nullptr for null or released.
    jobject object(JavaRef ref) const;
    // Keeps `local` as a new reference (a global one; the local is deleted); null for nullptr.
    JavaRef adopt(JNIEnv* env, jobject local);

private:
    JNIEnv* env_or_fail(std::string_view what);
    // True (after clearing it and logging "<what>: <exception>") when an exception is pending.
    bool failed(JNIEnv* env, const std::string& what);
    // Shared body of call_void / call_object; returns false on failure.
    bool call(JavaRef target, std::string_view method, std::span<const JavaArg> args,
              const std::string& return_descriptor, jobject* result);

    EnvSource env_;
    std::vector<jobject> refs_;  // index = id - 1
    std::vector<uint32_t> free_;
};

// UTF-8 to UTF-16 as Java strings hold it; invalid sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view s);

}  // namespace ss
#endif

#if defined(__ANDROID__)
namespace ss {
// The JNI bridge on SDL's JNI environment.
std::unique_ptr<JavaBridge> make_android_java_bridge();
}  // namespace ss
#endif
