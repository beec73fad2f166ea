// The recording backend of the Java bridge: no Java behind it. Every call
// is logged ("java: <target>.<method>(<args>)") and kept in calls(), so the
// desktop game runs the Android code paths unchanged and tests can read
// exactly which methods would have been called with which Java types.
//
// find_class, get_static_object and call_object answer fresh non-null
// references labelled after what produced them; a call on a null or released
// reference fails like on the real bridge.
#pragma once

#include "engine/platform/java_bridge.h"

#include <map>
#include <string>
#include <vector>

namespace ss {

struct JavaCall {
    enum class Kind { FindClass, GetStatic, CallVoid, CallObject };
    Kind kind = Kind::CallVoid;
    std::string target;      // label of the class or object called on ("" for FindClass)
    std::string name;        // class, field or method name
    std::vector<JavaArg> args;
    std::string descriptor;  // method descriptor of calls, e.g. "(J)V"
    JavaRef result;          // what the call answered
};

class RecordingJavaBridge : public JavaBridge {
public:
    SS_JAVA_BRIDGE_VERBS

    // Every call so far, in order.
    const std::vector<JavaCall>& calls() const { return calls_; }
    // The method calls (void or object) named `method`, in order.
    std::vector<JavaCall> calls_of(std::string_view method) const;
    void clear() { calls_.clear(); }
    // What a reference stands for ("GameActivity", "currentActivity", ...); "null" for none.
    std::string label(JavaRef ref) const;

    bool log_calls = true;  // one info line per call

private:
    JavaRef make(std::string label);
    void record(JavaCall c);

    std::vector<JavaCall> calls_;
    std::map<uint32_t, std::string> labels_;
    uint32_t next_id_ = 1;
};

}  // namespace ss
