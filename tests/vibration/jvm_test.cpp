// The JNI backend of the Java bridge and ControlVibrate against a real JVM
// running small stand-in classes (tests/vibration/java). A process can create
// only one JVM, so every test here shares it.
#include "engine/platform/java_bridge_jni.h"
#include "game/feedback/control_vibrate.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The JVM handles SEGV itself (null checks, safepoints) and keeps memory
// that leak checking would report; CTest sets the same for these tests, this
// covers running the binary by hand in the sanitizer build.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

namespace {

// Null until jvm_env() has started the JVM; no test destroys it, so it lives until the process
// ends.
JavaVM* g_vm = nullptr;

// Starts the JVM on the first call and afterwards only asks it for the calling thread's env. It
// attaches no threads, so a thread the JVM does not know gets null, as does any caller when the
// JVM cannot start.
JNIEnv* jvm_env() {
    if (!g_vm) {
        // Must outlive JNI_CreateJavaVM: the first option holds only a pointer into this string.
        std::string class_path = std::string("-Djava.class.path=") + VIBRATION_JAVA_CLASSES;
        JavaVMOption options[] = {
            {const_cast<char*>(class_path.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},  // JNI misuse becomes a warning or an abort
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = static_cast<jint>(std::size(options));
        args.options = options;
        // With JNI_FALSE, a JVM that does not know one of the options refuses to start instead of
        // running without it.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            // Keeps the "not started" state, so the next call tries again instead of using a
            // pointer from a failed start.
            g_vm = nullptr;
            return nullptr;
        }
    }
    JNIEnv* env = nullptr;
    g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10);
    return env;
}

// Test-side reads and writes of the stand-ins, in plain JNI.
jclass test_class(const char* name) {
    // With no Java caller on the stack, FindClass uses the system class loader, which searches the
    // java.class.path set above. EXPECT_NE only records a failure, so null can still be returned.
    // The caller deletes the local reference: these tests run outside any Java method, so no
    // return to Java would free it.
    JNIEnv* env = jvm_env();
    jclass c = env->FindClass(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Gives the recorded calls in order, joined by '|', as in "vibrate(long) 20|cancel()"; an empty
// log gives "".
std::string vibrator_log() {
    JNIEnv* env = jvm_env();
    jclass c = test_class("org/slidestack/standin/RecordingVibrator");
    auto s = static_cast<jstring>(env->CallStaticObjectMethod(c, env->GetStaticMethodID(c, "log", "()Ljava/lang/String;")));
    EXPECT_FALSE(env->ExceptionCheck());
    const char* chars = env->GetStringUTFChars(s, nullptr);
    // Copied before the release below, after which chars is no longer valid.
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(c);
    return out;
}

void clear_vibrator_log() {
    JNIEnv* env = jvm_env();
    jclass c = test_class("org/slidestack/standin/RecordingVibrator");
    env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, "clear", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(c);
}

// Reads the static counter that SetUp sets to 0, so the result covers the current test only.
int service_lookups() {
    JNIEnv* env = jvm_env();
    jclass c = test_class("org/slidestack/game/GameActivity");
    const int n = env->GetStaticIntField(c, env->GetStaticFieldID(c, "serviceLookups", "I"));
    env->DeleteLocalRef(c);
    return n;
}

// Stays in UTF-16 because JNI's own UTF-8 form writes characters above U+FFFF as two encoded
// surrogates, which would not match ordinary UTF-8. A Java null comes back as an empty string.
std::u16string last_service_name() {
    JNIEnv* env = jvm_env();
    jclass c = test_class("org/slidestack/game/GameActivity");
    auto s = static_cast<jstring>(env->GetStaticObjectField(c, env->GetStaticFieldID(c, "lastServiceName", "Ljava/lang/String;")));
    std::u16string out;
    if (s) {
        const jchar* chars = env->GetStringChars(s, nullptr);
        // The length is passed because GetStringChars does not promise a terminating zero.
        out.assign(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(env->GetStringLength(s)));
        env->ReleaseStringChars(s, chars);
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(c);
    return out;
}

// Static Java state outlives a test, so SetUp clears the log and the lookup counter and builds a
// new bridge each time.
class JvmBridge : public ::testing::Test {
protected:
    void SetUp() override {
        JNIEnv* env = jvm_env();
        ASSERT_NE(env, nullptr) << "could not start a JVM";
        clear_vibrator_log();
        jclass c = test_class("org/slidestack/game/GameActivity");
        env->SetStaticIntField(c, env->GetStaticFieldID(c, "serviceLookups", "I"), 0);
        env->DeleteLocalRef(c);
        bridge.emplace([] { return jvm_env(); });
    }
    void TearDown() override {
        // ControlVibrate has to let go of the bridge before reset() destroys it.
        game::ControlVibrate::use_bridge(nullptr);
        bridge.reset();
        // Checked last, so it also covers the bridge's destruction. An exception left pending here
        // would spoil the JNI calls of the next test, which shares this thread.
        EXPECT_FALSE(jvm_env()->ExceptionCheck()) << "a Java exception was left pending";
    }
    // Optional, so that it is built only once the JVM is known to run and destroyed at a chosen
    // point in TearDown.
    std::optional<ss::JniJavaBridge> bridge;
};

TEST_F(JvmBridge, ControlVibrateReachesTheExactOverloadsAndLooksUpTheServiceOnce) {
    game::ControlVibrate::use_bridge(&*bridge);
    // Setting the bridge looks nothing up yet; the first operation does.
    EXPECT_EQ(service_lookups(), 0);
    game::ControlVibrate::Vibrate(20);
    // Cut to 32 bits, this would show up in the log as 705032704.
    game::ControlVibrate::Vibrate(5'000'000'000LL);  // does not fit an int
    game::ControlVibrate::Vibrate({0, 100, 50}, -1);
    game::ControlVibrate::Vibrate(std::vector<int64_t>{200}, 0);
    game::ControlVibrate::Cancel();
    EXPECT_TRUE(game::ControlVibrate::HasVibrator());

    // Five entries for six operations: HasVibrator leaves none.
    EXPECT_EQ(vibrator_log(),
              "vibrate(long) 20|vibrate(long) 5000000000|vibrate(long[],int) [0, 100, 50] -1|"
              "vibrate(long[],int) [200] 0|cancel()");
    EXPECT_EQ(service_lookups(), 1);
    EXPECT_EQ(last_service_name(), u"vibrator");
    EXPECT_EQ(bridge->error_count(), 0u) << bridge->last_error();
}

TEST_F(JvmBridge, JavaFailuresAreClearedAndLoggedAndTheBridgeGoesOn) {
    ss::JniJavaBridge& b = *bridge;
    // Dotted names work as well as the slashed form used in the other tests.
    const ss::JavaRef activity_class = b.find_class("org.slidestack.game.GameActivity");
    const ss::JavaRef activity = b.get_static_object(activity_class, "currentActivity");
    const ss::JavaRef vibrator = b.call_object(activity, "getSystemService", {ss::JavaArg::String("vibrator")});
    ASSERT_FALSE(vibrator.null()) << b.last_error();
    // A second reference to the service, given up at once for the "released target" case, while
    // vibrator stays usable for the others.
    const ss::JavaRef released = b.call_object(activity, "getSystemService", {ss::JavaArg::String("vibrator")});
    b.release(released);

    struct Case {
        const char* name;
        std::function<bool()> op;  // true when the operation reported success
        const char* message;       // part of the logged error
    };
    // The method cases fail on lookup because arguments and return kind together form the
    // signature: a String argument asks for vibrate(String), and call_object asks for a cancel
    // that returns an object, though cancel exists as void. The serviceLookups field exists too,
    // but it is an int.
    const Case cases[] = {
        {"missing class", [&] { return !b.find_class("org/slidestack/game/NoSuchActivity").null(); }, "NoClassDefFoundError"},
        {"missing field", [&] { return !b.get_static_object(activity_class, "noSuchField").null(); }, "NoSuchFieldException"},
        {"primitive field", [&] { return !b.get_static_object(activity_class, "serviceLookups").null(); }, "not a static object field"},
        {"field of a non-class", [&] { return !b.get_static_object(activity, "currentActivity").null(); }, "is not a class"},
        {"missing overload", [&] { return b.call_void(vibrator, "vibrate", {ss::JavaArg::String("20")}); },
         "NoSuchMethodError"},
        {"no-argument vibrate", [&] { return b.call_void(vibrator, "vibrate", {}); }, "vibrate()V"},
        {"wrong return type", [&] { return !b.call_object(vibrator, "cancel", {}).null(); }, "NoSuchMethodError"},
        {"method throws", [&] { return b.call_void(vibrator, "broken", {}); }, "IllegalStateException: vibrator is broken"},
        {"null target", [&] { return b.call_void(ss::JavaRef{}, "cancel", {}); }, "on a null object"},
        {"released target", [&] { return b.call_void(released, "cancel", {}); }, "on a null object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The count runs on through the cases, so each is measured against its own start and must
        // add exactly one error.
        const uint64_t errors = b.error_count();
        EXPECT_FALSE(c.op());
        EXPECT_EQ(b.error_count(), errors + 1);
        EXPECT_NE(b.last_error().find(c.message), std::string::npos) << b.last_error();
        EXPECT_TRUE(log.has("[error] java bridge: ")) << log.text();
        EXPECT_FALSE(jvm_env()->ExceptionCheck());
        // The bridge still works after the failure.
        clear_vibrator_log();
        EXPECT_TRUE(b.call_void(vibrator, "vibrate", {ss::JavaArg::Long(5)}));
        EXPECT_EQ(vibrator_log(), "vibrate(long) 5");
    }
}

TEST_F(JvmBridge, ControlVibrateWithoutAnActivityLogsErrorsInsteadOfCrashing) {
    JNIEnv* env = jvm_env();
    jclass c = test_class("org/slidestack/game/GameActivity");
    const jfieldID field = env->GetStaticFieldID(c, "currentActivity", "Lorg/slidestack/game/GameActivity;");
    // The activity is static and shared by every test in the process, so it is kept here and put
    // back at the end.
    jobject saved = env->GetStaticObjectField(c, field);
    env->SetStaticObjectField(c, field, nullptr);

    game::ControlVibrate::use_bridge(&*bridge);
    {
        LogCapture log;
        game::ControlVibrate::Vibrate(20);
        game::ControlVibrate::Cancel();
        // The answer stays true although no vibrator was obtained, so it does not depend on the
        // service lookup.
        EXPECT_TRUE(game::ControlVibrate::HasVibrator());
        EXPECT_TRUE(log.has("getSystemService")) << log.text();
        // The failed lookup leaves a null vibrator, and the call on it is then reported as a
        // second error instead of reaching JNI.
        EXPECT_TRUE(log.has("call vibrate(J)V on a null object")) << log.text();
    }
    EXPECT_EQ(vibrator_log(), "");
    EXPECT_EQ(service_lookups(), 0);

    // SetUp does not restore this field. The checks above are EXPECTs, which do not leave the test
    // early, so this line is reached even when one fails.
    env->SetStaticObjectField(c, field, saved);
    env->DeleteLocalRef(saved);
    env->DeleteLocalRef(c);
}

TEST_F(JvmBridge, StringsReachJavaAsUtf16) {
    ss::JniJavaBridge& b = *bridge;
    const ss::JavaRef activity = b.get_static_object(b.find_class("org/slidestack/game/GameActivity"), "currentActivity");
    // Not a service: the stand-in answers null, which is no error.
    const ss::JavaRef none = b.call_object(activity, "getSystemService", {ss::JavaArg::String("vibreur \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80 \xff!")});
    EXPECT_TRUE(none.null());
    EXPECT_EQ(b.error_count(), 0u) << b.last_error();
    // The two-, three- and four-byte UTF-8 sequences become ü, € and U+1F600, the last as the
    // surrogate pair D83D DE00. The lone byte FF is not valid UTF-8 and becomes U+FFFD, while the
    // '!' after it survives.
    EXPECT_EQ(last_service_name(), u"vibreur \u00fc\u20ac\U0001F600 \uFFFD!");
}

}  // namespace
