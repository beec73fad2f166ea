/*
 * Carries out the bridge's operations through JNI. Each operation fetches the environment for the
 * current thread, resolves its JavaRef in a table of global references, makes the Java calls, and
 * turns a pending exception into a logged failure before going on. Objects handed back to the
 * caller pass through adopt(), which swaps the short-lived local reference for a global one and
 * gives it an id. Operations that create several locals do so inside a LocalFrame, so early
 * returns release them too. Strings are converted to UTF-16 on the way into Java.
 */
#include "engine/platform/java_bridge_jni.h"

#if defined(SLIDESTACK_HAVE_JNI) || defined(__ANDROID__)

#if defined(__ANDROID__)
#include <SDL.h>
#endif

#include <string>

namespace ss {

namespace {

// Pops the local frame that an operation pushed, whatever way it leaves.
struct LocalFrame {
    JNIEnv* env;
    bool pushed;
    // A failed push leaves an OutOfMemoryError pending, which is why users of this type call
    // failed() right after constructing it.
    LocalFrame(JNIEnv* e, jint capacity) : env(e), pushed(e->PushLocalFrame(capacity) == 0) {}
    ~LocalFrame() { if (pushed) env->PopLocalFrame(nullptr); }
    // Pops now, keeping `keep` as a local of the outer frame (returned).
    jobject pop(jobject keep) {
        if (!pushed) return keep;
        // Cleared first so that the destructor does not pop a second time, which would take away
        // the caller's frame.
        pushed = false;
        return env->PopLocalFrame(keep);
    }
};

// JNI's FindClass wants "java/lang/Object", while callers may write the name with dots.
std::string slashed(std::string_view name) {
    std::string n(name);
    for (char& c : n) if (c == '.') c = '/';
    return n;
}

// Text of a Java string (modified UTF-8 is fine for messages).
std::string to_std(JNIEnv* env, jstring s) {
    if (!s) return "null";
    const char* chars = env->GetStringUTFChars(s, nullptr);
    // A null here comes with a pending OutOfMemoryError, cleared so that building a message cannot
    // disturb the JNI calls that follow.
    if (!chars) { env->ExceptionClear(); return "?"; }
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// obj.toString(), or a placeholder; never leaves an exception pending.
std::string describe(JNIEnv* env, jobject obj) {
    if (!obj) return "null";
    jclass cls = env->GetObjectClass(obj);
    jmethodID to_string = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    std::string text = "?";
    if (to_string) {
        auto s = static_cast<jstring>(env->CallObjectMethod(obj, to_string));
        if (!env->ExceptionCheck()) text = to_std(env, s);
        if (s) env->DeleteLocalRef(s);
    }
    // Covers both a failed method lookup and a toString() that threw; in either case the text
    // stays "?".
    env->ExceptionClear();
    if (cls) env->DeleteLocalRef(cls);
    return text;
}

// The Java name of an object's class ("com.example.Vibrator").
std::string class_name_of(JNIEnv* env, jobject obj) {
    jclass cls = env->GetObjectClass(obj);
    jclass class_class = env->FindClass("java/lang/Class");
    // getName is looked up on java.lang.Class and then called on `cls`, because the class
    // reference is itself an instance of Class.
    jmethodID get_name = class_class ? env->GetMethodID(class_class, "getName", "()Ljava/lang/String;") : nullptr;
    std::string name = "?";
    if (get_name) {
        auto s = static_cast<jstring>(env->CallObjectMethod(cls, get_name));
        if (!env->ExceptionCheck()) name = to_std(env, s);
        if (s) env->DeleteLocalRef(s);
    }
    env->ExceptionClear();
    if (class_class) env->DeleteLocalRef(class_class);
    env->DeleteLocalRef(cls);
    return name;
}

// Goes through UTF-16 because NewStringUTF expects modified UTF-8, which encodes characters above
// U+FFFF and the zero character differently from standard UTF-8. The explicit length also lets a
// zero character pass through.
jstring new_string(JNIEnv* env, std::string_view utf8) {
    const std::u16string u = utf8_to_utf16(utf8);
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

}  // namespace

// Decodes one sequence per round. A byte that starts no valid sequence becomes U+FFFD and the scan
// moves on by that single byte, so malformed input loses no valid text after it and the loop
// always advances.
std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    // The byte count is an upper bound on the UTF-16 units: four bytes become at most two units,
    // and shorter sequences become one.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    // Checks the bound before reading, so a sequence cut off at the end of the input fails its
    // branch instead of reading past it.
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
            // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC, the euro sign.
            cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            len = 3;
            // `len` stays 3, so ED A0 80, which decodes to 0xD800, yields one replacement
            // character and not three.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;  // overlong or a lone surrogate
        } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        // Values beyond 16 bits need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
        // ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

JniJavaBridge::JniJavaBridge(EnvSource env) : env_(std::move(env)) {}

JniJavaBridge::~JniJavaBridge() {
    JNIEnv* env = env_ ? env_() : nullptr;
    if (!env) return;
    for (jobject r : refs_)
        if (r) env->DeleteGlobalRef(r);
}

JNIEnv* JniJavaBridge::env_or_fail(std::string_view what) {
    JNIEnv* env = env_ ? env_() : nullptr;
    if (!env) fail(std::string(what) + ": no JNI environment on this thread");
    return env;
}

// Returns true when an exception was pending, having already cleared and logged it, so callers
// need only return. The exception is cleared before describe() runs because JNI forbids most calls
// while one is pending.
bool JniJavaBridge::failed(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) return false;
    jthrowable ex = env->ExceptionOccurred();
    env->ExceptionClear();
    const std::string text = describe(env, ex);
    if (ex) env->DeleteLocalRef(ex);
    fail(what + ": " + text);
    return true;
}

// Id n lives in slot n - 1, which keeps 0 free to mean null. Ids beyond the table and slots
// emptied by release() also answer null.
jobject JniJavaBridge::object(JavaRef ref) const {
    if (ref.id == 0 || ref.id > refs_.size()) return nullptr;
    return refs_[ref.id - 1];
}

// Takes over `local`: the local reference is deleted here and must not be used afterwards. A null
// input gives the null JavaRef without logging a failure.
JavaRef JniJavaBridge::adopt(JNIEnv* env, jobject local) {
    if (!local) return {};
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    if (!global) return {};
    // Freed ids are reused, latest first, before the table grows: after ids 1 to 3 are handed out
    // and 2 is released, the next object gets 2.
    if (!free_.empty()) {
        const uint32_t id = free_.back();
        free_.pop_back();
        refs_[id - 1] = global;
        return JavaRef{id};
    }
    refs_.push_back(global);
    return JavaRef{static_cast<uint32_t>(refs_.size())};
}

void JniJavaBridge::release(JavaRef ref) {
    jobject obj = object(ref);
    // Also stops a repeated release of an emptied slot from putting the same id on the free list
    // twice, which would let two objects share it.
    if (!obj) return;
    if (JNIEnv* env = env_ ? env_() : nullptr) env->DeleteGlobalRef(obj);
    refs_[ref.id - 1] = nullptr;
    free_.push_back(ref.id);
}

JavaRef JniJavaBridge::find_class(std::string_view name) {
    const std::string what = "find class " + std::string(name);
    JNIEnv* env = env_or_fail(what);
    if (!env) return {};
    jclass cls = env->FindClass(slashed(name).c_str());
    if (failed(env, what)) return {};
    if (!cls) {
        fail(what + ": not found");
        return {};
    }
    // No LocalFrame is needed, since the class is the one local made here and adopt() deletes it.
    return adopt(env, cls);
}

// Goes through reflection because GetStaticFieldID needs the field's exact type descriptor, while
// Class.getField finds a public field by name alone. The checks that JNI itself does not make,
// such as whether the reference is a class and the field static, are made here by hand.
JavaRef JniJavaBridge::get_static_object(JavaRef cls_ref, std::string_view field) {
    const std::string what = "read static field " + std::string(field);
    JNIEnv* env = env_or_fail(what);
    if (!env) return {};
    auto cls = static_cast<jclass>(object(cls_ref));
    if (!cls) {
        fail(what + " of a null class");
        return {};
    }
    LocalFrame frame(env, 16);
    if (failed(env, what)) return {};
    jclass class_class = env->FindClass("java/lang/Class");
    if (failed(env, what)) return {};
    // The cast above proves nothing, as a JavaRef may name any object; using a non-class as a
    // jclass in the calls below would be undefined.
    if (!env->IsInstanceOf(cls, class_class)) {
        fail(what + ": " + describe(env, cls) + " is not a class");
        return {};
    }
    jmethodID get_field = env->GetMethodID(class_class, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    if (failed(env, what)) return {};
    jstring name = new_string(env, field);
    if (failed(env, what)) return {};
    jobject reflected = env->CallObjectMethod(cls, get_field, name);
    // Handled here and not by failed() so that the message can name the class too. The exception
    // is taken and cleared first because describe() calls into Java.
    if (env->ExceptionCheck()) {
        jthrowable ex = env->ExceptionOccurred();
        env->ExceptionClear();
        fail(what + " of " + describe(env, cls) + ": " + describe(env, ex));
        return {};
    }

    // Only a static field of an object type can be read as an object.
    jclass field_class = env->FindClass("java/lang/reflect/Field");
    jmethodID get_modifiers = env->GetMethodID(field_class, "getModifiers", "()I");
    jmethodID get_type = env->GetMethodID(field_class, "getType", "()Ljava/lang/Class;");
    jmethodID is_primitive = env->GetMethodID(class_class, "isPrimitive", "()Z");
    if (failed(env, what)) return {};
    const jint modifiers = env->CallIntMethod(reflected, get_modifiers);
    if (failed(env, what)) return {};
    jobject type = env->CallObjectMethod(reflected, get_type);
    if (failed(env, what)) return {};
    const jboolean primitive = type ? env->CallBooleanMethod(type, is_primitive) : JNI_FALSE;
    if (failed(env, what)) return {};
    constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC
    // The modifiers are bit flags: a public static final field has 0x0001 | 0x0008 | 0x0010 =
    // 0x0019, so the static bit is found among the others.
    if (!(modifiers & kStatic) || primitive) {
        fail(what + " of " + describe(env, cls) + ": not a static object field");
        return {};
    }
    jfieldID id = env->FromReflectedField(reflected);
    if (failed(env, what) || !id) return {};
    jobject value = env->GetStaticObjectField(cls, id);
    if (failed(env, what)) return {};
    // The value is a local of this frame, so it has to be carried into the outer frame before
    // adopt() can use it. A field holding null arrives as null and gives a null JavaRef with no
    // error counted.
    jobject kept = frame.pop(value);
    return adopt(env, kept);
}

// Shared path of both call verbs. A null `result` selects a void call; otherwise the returned
// object is left there as a local reference that the caller must adopt or delete.
bool JniJavaBridge::call(JavaRef target_ref, std::string_view method, std::span<const JavaArg> args,
                         const std::string& return_descriptor, jobject* result) {
    // JNI matches the descriptor exactly, so the return part must be the method's declared return
    // type, not a subclass or superclass of it.
    const std::string descriptor = java_method_descriptor(args, return_descriptor);
    std::string what = "call " + std::string(method) + descriptor;
    JNIEnv* env = env_or_fail(what);
    if (!env) return false;
    jobject target = object(target_ref);
    if (!target) {
        fail(what + " on a null object");
        return false;
    }
    // Array and string arguments take one local each; the 8 extra leave room for the classes, the
    // method's result and the locals used for messages.
    LocalFrame frame(env, static_cast<jint>(8 + args.size()));
    if (failed(env, what)) return false;
    // Added once the frame exists, so later failures name the receiver's class as well as the
    // method.
    what += " on " + class_name_of(env, target);
    jclass cls = env->GetObjectClass(target);
    jmethodID id = env->GetMethodID(cls, std::string(method).c_str(), descriptor.c_str());
    if (failed(env, what) || !id) return false;

    // Each jvalue is a union, so the member written must match the type in the descriptor: j for a
    // long, i for an int, l for an object.
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const JavaArg& a = args[i];
        switch (a.type()) {
        case JavaArg::Type::Long: values[i].j = static_cast<jlong>(a.as_long()); break;
        case JavaArg::Type::Int: values[i].i = static_cast<jint>(a.as_int()); break;
        case JavaArg::Type::LongArray: {
            const auto& longs = a.as_longs();
            jlongArray arr = env->NewLongArray(static_cast<jsize>(longs.size()));
            if (failed(env, what) || !arr) return false;
            // The region copy below reads the int64_t buffer as jlong, which needs both to have
            // the same size.
            static_assert(sizeof(jlong) == sizeof(int64_t));
            // An empty vector may have a null data pointer, so the copy is skipped and Java
            // receives an array of length zero.
            if (!longs.empty())
                env->SetLongArrayRegion(arr, 0, static_cast<jsize>(longs.size()),
                                        reinterpret_cast<const jlong*>(longs.data()));
            values[i].l = arr;
            break;
        }
        case JavaArg::Type::String:
            values[i].l = new_string(env, a.as_string());
            if (failed(env, what)) return false;
            break;
        }
    }
    if (result) {
        jobject r = env->CallObjectMethodA(target, id, values.data());
        // Checked before the result is used, because a call that threw has no meaningful return
        // value.
        if (failed(env, what)) return false;
        *result = frame.pop(r);
    } else {
        env->CallVoidMethodA(target, id, values.data());
        if (failed(env, what)) return false;
    }
    return true;
}

bool JniJavaBridge::call_void(JavaRef target, std::string_view method, std::span<const JavaArg> args) {
    return call(target, method, args, "V", nullptr);
}

JavaRef JniJavaBridge::call_object(JavaRef target, std::string_view method, std::span<const JavaArg> args,
                                   std::string_view return_class) {
    jobject result = nullptr;
    if (!call(target, method, args, java_object_descriptor(return_class), &result)) return {};
    // The result is already a local of the caller's frame; the environment is fetched again
    // because call() does not hand its own back.
    JNIEnv* env = env_ ? env_() : nullptr;
    return env ? adopt(env, result) : JavaRef{};
}

#if defined(__ANDROID__)
std::unique_ptr<JavaBridge> make_android_java_bridge() {
    // Asks SDL on each use and keeps no pointer, since a JNIEnv is valid only on its own thread.
    return std::make_unique<JniJavaBridge>([] { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); });
}
#endif

}  // namespace ss

#endif
