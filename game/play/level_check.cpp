/*
 * Checks level files and layout files and reports each problem as "label:line:column: message". A
 * .json path goes through the engine's layout checker and then through the piece rules here, which
 * compare tags with marker components; any other file goes to the level parser. The parsed JSON is
 * searched by pointer and carries no text positions, so a small scanner walks the raw text again
 * to turn a pointer into a line and column. Results gather in a FileCheck, and a position that
 * cannot be found falls back to 1:1.
 */
#include "game/play/level_check.h"

#include "engine/layout/layout.h"
#include "game/play/level_compiler.h"
#include "game/play/level_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <regex>

namespace game::level {

namespace {

using json = nlohmann::json;

// Walks JSON text far enough to find where the value at one pointer starts.
class Locator {
public:
    // Keeps views only, so both texts must outlive the locator. The target must be in escaped
    // pointer form, because it is compared with the built path as plain text.
    Locator(std::string_view text, std::string_view target) : s_(text), target_(target) {}

    // The result of value() is ignored on purpose: false means either "found" or "malformed", and
    // only `found_` tells them apart.
    std::optional<size_t> run() {
        std::string path;
        value(path, 0);
        return found_;
    }

private:
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    // Reads a string token; its decoded text (escapes kept simple) into out.
    bool string(std::string& out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (i_ >= s_.size()) return false;
                const char e = s_[i_++];
                switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                // Skips the four hex digits, clamped so that a cut-off escape cannot push the
                // index past the end.
                case 'u': out += '?'; i_ = std::min(s_.size(), i_ + 4); break;
                default: out += e; break;
                }
            } else {
                out += c;
            }
        }
        return false;
    }

    // Escapes one character at a time, so the "~" written for a slash is not escaped again: key
    // "a/b" appends "/a~1b".
    static void append_token(std::string& path, std::string_view key) {
        path += '/';
        for (char c : key) {
            if (c == '~') path += "~0";
            else if (c == '/') path += "~1";
            else path += c;
        }
    }

    // Returns true when a whole value was consumed and the walk may go on; false unwinds every
    // level, on success as well as on bad text. In {"a": [5, 7]} the target "/a/1" stops at offset
    // 10, the first character of 7. An empty target matches the root value. The depth limit keeps
    // deeply nested text from exhausting the call stack.
    bool value(std::string& path, int depth) {
        ws();
        if (found_ || i_ >= s_.size() || depth > 256) return false;
        if (path == target_) {
            found_ = i_;
            return false;
        }
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            ws();
            if (i_ < s_.size() && s_[i_] == '}') { ++i_; return true; }
            while (true) {
                ws();
                std::string key;
                if (!string(key)) return false;
                ws();
                if (i_ >= s_.size() || s_[i_] != ':') return false;
                ++i_;
                // One path string serves the whole recursion: each member appends its token and
                // cuts it off again, so the next sibling starts from the parent's path.
                const size_t len = path.size();
                append_token(path, key);
                const bool ok = value(path, depth + 1);
                path.resize(len);
                if (!ok) return false;
                ws();
                if (i_ >= s_.size()) return false;
                if (s_[i_] == ',') { ++i_; continue; }
                if (s_[i_] == '}') { ++i_; return true; }
                return false;
            }
        }
        if (c == '[') {
            ++i_;
            ws();
            if (i_ < s_.size() && s_[i_] == ']') { ++i_; return true; }
            for (size_t index = 0;; ++index) {
                const size_t len = path.size();
                append_token(path, std::to_string(index));
                const bool ok = value(path, depth + 1);
                path.resize(len);
                if (!ok) return false;
                ws();
                if (i_ >= s_.size()) return false;
                if (s_[i_] == ',') { ++i_; continue; }
                if (s_[i_] == ']') { ++i_; return true; }
                return false;
            }
        }
        // Strings are read as tokens so that commas and brackets inside them do not count as
        // structure.
        if (c == '"') {
            std::string ignored;
            return string(ignored);
        }
        // Numbers, true, false and null are skipped up to the next delimiter without being
        // validated. An empty run, as after the bracket in "[,", returns false and ends the walk.
        const size_t start = i_;
        while (i_ < s_.size() && std::string_view(",}] \t\r\n").find(s_[i_]) == std::string_view::npos) ++i_;
        return i_ > start;
    }

    std::string_view s_;
    std::string_view target_;
    size_t i_ = 0;
    std::optional<size_t> found_;
};

std::pair<int, int> line_col(std::string_view text, size_t offset) {
    int line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') { ++line; col = 1; } else { ++col; }
    }
    return {line, col};
}

std::string at(const std::string& label, std::pair<int, int> lc) {
    return label + ":" + std::to_string(lc.first) + ":" + std::to_string(lc.second) + ": ";
}

// Which marker each tag promises.
const char* marker_for_tag(std::string_view tag) {
    // Null means that the tag promises no marker. Keep this table in step with tags_for_marker: a
    // class missing there is not collected as a marker, so its tags would be reported as lacking
    // it.
    if (tag == "auto") return "type_collider";
    if (tag == "change_dir") return "Change_direction";
    if (tag == "hole") return "Hole";
    if (tag == "fill" || tag == "fillwin" || tag == "iceend") return "Fill_bridge";
    if (tag == "score") return "roadwin";
    return nullptr;
}

// The reverse table, worded for messages. A non-null result also serves as the test for "is a
// marker class".
const char* tags_for_marker(std::string_view cls) {
    if (cls == "type_collider") return "\"auto\"";
    if (cls == "Change_direction") return "\"change_dir\"";
    if (cls == "Hole") return "\"hole\"";
    if (cls == "Fill_bridge") return "\"fill\", \"fillwin\" or \"iceend\"";
    if (cls == "roadwin") return "\"score\"";
    return nullptr;
}

// Walks the parsed document and applies the tag and marker rules in both directions, plus the
// transfer point rule for holes. It holds references to the label and the result, so it must not
// outlive them.
class PieceRules {
public:
    PieceRules(const std::string& label, std::string_view text, FileCheck& out) : label_(label), text_(text), out_(out) {}

    void run(const json& doc) {
        if (!doc.is_object()) return;
        if (auto it = doc.find("objects"); it != doc.end() && it->is_array())
            for (size_t i = 0; i < it->size(); ++i) object((*it)[i], "/objects/" + std::to_string(i), 0);
        // Template names may contain "/" or "~" and need escaping; array indices do not.
        if (auto it = doc.find("templates"); it != doc.end() && it->is_object())
            for (auto& [name, t] : it->items()) object(t, "/templates/" + escape(name), 0);
    }

private:
    // Must escape exactly as Locator::append_token does, or the pointer would not match and the
    // error would be placed at 1:1.
    static std::string escape(const std::string& key) {
        std::string s;
        for (char c : key) {
            if (c == '~') s += "~0";
            else if (c == '/') s += "~1";
            else s += c;
        }
        return s;
    }

    void error(const std::string& pointer, const std::string& msg) {
        const auto lc = locate_json_pointer(text_, pointer).value_or(std::pair<int, int>{1, 1});
        out_.errors.push_back(at(label_, lc) + msg);
    }

    void object(const json& o, const std::string& ptr, int depth) {
        if (!o.is_object() || depth > 256) return;
        // An object built on a template may get its tag or components from there, so the pairing
        // rules skip it. The hole rule and the children are still checked.
        const bool from_template = o.contains("template");
        std::string tag;
        if (auto t = o.find("tag"); t != o.end() && t->is_string()) tag = t->get<std::string>();

        // The index is kept so that an error can point at the offending component.
        std::vector<std::pair<std::string, size_t>> markers;  // marker classes and their index
        if (auto c = o.find("components"); c != o.end() && c->is_array()) {
            for (size_t i = 0; i < c->size(); ++i) {
                const json& comp = (*c)[i];
                if (!comp.is_object()) continue;
                auto cls = comp.find("class");
                if (cls == comp.end() || !cls->is_string()) continue;
                const std::string name = cls->get<std::string>();
                if (tags_for_marker(name)) markers.emplace_back(name, i);
                if (name == "Hole") {
                    auto p = comp.find("pos_transfert");
                    if (p == comp.end() || p->is_null())
                        error(ptr + "/components/" + std::to_string(i),
                              "a hole with no transfer point: set \"pos_transfert\" to the object the hole leads to");
                }
            }
        }

        if (!from_template) {
            // Tag to marker: one matching component is enough, whatever else the object carries.
            // With tag "auto" and only a Hole, this reports the tag, and the loop below also
            // reports the Hole as misplaced.
            if (const char* need = marker_for_tag(tag)) {
                bool has = false;
                for (auto& [m, i] : markers) has = has || m == need;
                if (!has) {
                    std::string msg = "object tagged \"" + tag + "\" ";
                    if (!markers.empty()) msg += "carries " + markers.front().first + ", but its tag needs " + need;
                    else msg += "has no " + std::string(need) + " component, which its tag needs";
                    error(ptr + "/tag", msg);
                }
            }
            // Marker to tag: each marker must be the one this tag needs. With tag "hole", a Hole
            // passes and a roadwin beside it is reported.
            for (auto& [m, i] : markers) {
                const char* need = marker_for_tag(tag);
                if (need && m == need) continue;
                error(ptr + "/components/" + std::to_string(i) + "/class",
                      m + " on an object tagged \"" + tag + "\": the marker is only read on objects tagged " +
                          tags_for_marker(m));
            }
        }

        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (size_t i = 0; i < ch->size(); ++i) object((*ch)[i], ptr + "/children/" + std::to_string(i), depth + 1);
    }

    const std::string& label_;
    std::string_view text_;
    FileCheck& out_;
};

}  // namespace

// Empty when the pointer names nothing, or when the text is malformed before the place it names.
std::optional<std::pair<int, int>> locate_json_pointer(std::string_view text, std::string_view pointer) {
    auto off = Locator(text, pointer).run();
    if (!off) return std::nullopt;
    return line_col(text, *off);
}

FileCheck check_level_text(const std::string& label, std::string_view text) {
    FileCheck out;
    const ParseResult r = parse_level(text);
    for (const Diagnostic& d : r.errors) out.errors.push_back(format_diagnostic(label, d));
    for (const Diagnostic& d : r.warnings) out.warnings.push_back(format_diagnostic(label, d, true));
    return out;
}

FileCheck check_layout_pieces(const std::string& label, std::string_view text) {
    FileCheck out;
    // The last argument turns exceptions off: bad syntax gives a discarded value instead of a
    // throw.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return out;  // the layout checker reports the syntax error
    PieceRules(label, text, out).run(doc);
    return out;
}

FileCheck check_file(ss::Engine& e, const std::string& path) {
    FileCheck out;
    std::error_code ec;
    // With the error code overload a missing path does not throw; it counts as "not a folder" and
    // is reported by the failed read below.
    if (std::filesystem::is_directory(path, ec)) {
        out.errors.push_back(path + ":1:1: is a folder, not a file: name the level files (.level) and layouts (.json) in it");
        return out;
    }
    std::string text;
    try {
        text = read_text_file(path);
    } catch (const std::exception&) {
        out.errors.push_back(path + ":1:1: cannot read the file");
        return out;
    }
    if (std::filesystem::path(path).extension() != ".json") return check_level_text(path, text);

    static const std::regex line_col_re(R"(line (\d+), column (\d+): )");
    for (const ss::layout::LayoutError& err : ss::layout::check_file(e, path)) {
        std::pair<int, int> lc{1, 1};
        std::string msg = err.message;
        std::string file = err.file.empty() ? path : err.file;
        std::smatch m;
        if (err.json_path.empty() && std::regex_search(msg, m, line_col_re)) {
            try {
                lc = {std::stoi(m[1]), std::stoi(m[2])};
                msg = m.suffix();
            } catch (const std::exception&) {
            }
        } else if (!err.json_path.empty()) {
            std::string where = text;
            // The error can lie in another file than the one checked, and its pointer only fits
            // that file's text. If that file cannot be read, the empty text finds nothing and the
            // position stays 1:1.
            if (file != path) {
                try { where = read_text_file(file); } catch (const std::exception&) { where.clear(); }
            }
            lc = locate_json_pointer(where, err.json_path).value_or(lc);
            // The pointer stays in the message, so the place can be found even when the position
            // fell back.
            msg += " (at " + err.json_path + ")";
        }
        out.errors.push_back(at(file, lc) + msg);
    }
    FileCheck pieces = check_layout_pieces(path, text);
    out.errors.insert(out.errors.end(), pieces.errors.begin(), pieces.errors.end());
    return out;
}

}  // namespace game::level
