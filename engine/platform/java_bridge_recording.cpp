/*
 * Answers bridge calls from a table of labels, with no Java machine behind it. An operation that
 * answers a reference takes the next id from make(), which stores a label under it, and then hands
 * the finished call to record(). A reference is live while its id is in that table, so checking a
 * target is one lookup. A call on a dead target goes to fail() and leaves no record.
 */
#include "engine/platform/java_bridge_recording.h"

#include <spdlog/spdlog.h>

namespace ss {

JavaRef RecordingJavaBridge::make(std::string label) {
    JavaRef r{next_id_++};
    labels_[r.id] = std::move(label);
    return r;
}

std::string RecordingJavaBridge::label(JavaRef ref) const {
    auto it = labels_.find(ref.id);
    return it == labels_.end() ? "null" : it->second;
}

void RecordingJavaBridge::record(JavaCall c) {
    if (log_calls) {
        switch (c.kind) {
        case JavaCall::Kind::FindClass: spdlog::info("java: find class {}", c.name); break;
        case JavaCall::Kind::GetStatic: spdlog::info("java: {}.{}", c.target, c.name); break;
        default: spdlog::info("java: {}.{}({}) {}", c.target, c.name, java_args_to_string(c.args), c.descriptor); break;
        }
    }
    // The record is moved into the list last, because the log lines above still read its strings.
    calls_.push_back(std::move(c));
}

JavaRef RecordingJavaBridge::find_class(std::string_view name) {
    std::string n(name);
    // Dots become slashes, so "a.b.GameActivity" and "a/b/GameActivity" are recorded under the
    // same name; the label is the part after the last slash, "GameActivity".
    for (char& ch : n) if (ch == '.') ch = '/';
    const size_t slash = n.rfind('/');
    JavaRef r = make(slash == std::string::npos ? n : n.substr(slash + 1));
    record({JavaCall::Kind::FindClass, "", n, {}, "", r});
    return r;
}

JavaRef RecordingJavaBridge::get_static_object(JavaRef cls, std::string_view field) {
    if (!labels_.count(cls.id)) {
        fail("read static field " + std::string(field) + " of a null class");
        return {};
    }
    JavaRef r = make(std::string(field));
    record({JavaCall::Kind::GetStatic, label(cls), std::string(field), {}, "", r});
    return r;
}

bool RecordingJavaBridge::call_void(JavaRef target, std::string_view method, std::span<const JavaArg> args) {
    if (!labels_.count(target.id)) {
        fail("call " + std::string(method) + " on a null object");
        return false;
    }
    // The record keeps the target's label as text, so it stays readable after the target is
    // released.
    record({JavaCall::Kind::CallVoid, label(target), std::string(method), {args.begin(), args.end()},
            java_method_descriptor(args, "V"), {}});
    return true;
}

JavaRef RecordingJavaBridge::call_object(JavaRef target, std::string_view method, std::span<const JavaArg> args,
                                         std::string_view return_class) {
    if (!labels_.count(target.id)) {
        fail("call " + std::string(method) + " on a null object");
        return {};
    }
    // The arguments are part of the label, so results of one method called with different
    // arguments can be told apart in later records.
    JavaRef r = make(std::string(method) + "(" + java_args_to_string(args) + ")");
    record({JavaCall::Kind::CallObject, label(target), std::string(method), {args.begin(), args.end()},
            java_method_descriptor(args, java_object_descriptor(return_class)), r});
    return r;
}

// Ids only grow, so a released id is not handed out again and later calls on it fail. Releasing a
// null or already released reference erases nothing.
void RecordingJavaBridge::release(JavaRef ref) { labels_.erase(ref.id); }

std::vector<JavaCall> RecordingJavaBridge::calls_of(std::string_view method) const {
    std::vector<JavaCall> out;
    for (const JavaCall& c : calls_)
        if ((c.kind == JavaCall::Kind::CallVoid || c.kind == JavaCall::Kind::CallObject) && c.name == method)
            out.push_back(c);
    return out;
}

}  // namespace ss
