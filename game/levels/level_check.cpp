/*
 * Checks level files and layout JSON and reports each problem as "file:line:column: message".
 * check_file picks the path by extension: a .json file goes through the engine's layout checker
 * and then the piece rules, while other files go to the level parser. The JSON checks name a
 * problem by its JSON pointer, because a parsed document no longer knows its places in the text.
 * The pointers are therefore gathered first, and one scan of the raw text turns them all into byte
 * offsets and then into lines and columns.
 */
#include "game/levels/level_check.h"

#include "engine/layout/layout.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace game::level {

namespace {

using json = nlohmann::json;

// Finds where the values at many JSON pointers start, in one pass over the
// text and without recursion (the nesting of the text does not matter).
// Keys are decoded as the JSON library decodes them (escapes, \\u with
// surrogate pairs) and escaped as pointer steps ("~0", "~1").
class Locator {
public:
    // Only a view of the text is kept, so the text must outlive the Locator. Repeated pointers
    // collapse into one entry.
    Locator(std::string_view text, const std::vector<std::string>& pointers) : s_(text) {
        for (const std::string& p : pointers) wanted_.insert(p);
    }

    // Byte offsets of the pointers found.
    std::unordered_map<std::string, size_t> run() {
        // One Frame per open container replaces recursion. Its len lets the path be cut back to
        // the container before the next step is added.
        struct Frame {
            bool object;
            size_t len;    // length of the container's own pointer
            size_t index;  // of the current element
        };
        std::vector<Frame> stack;
        std::string path;
        // Each turn starts at a value whose pointer is in path. The scan ends as soon as all
        // wanted pointers are found, so the rest of the text may stay unread.
        while (!wanted_.empty()) {
            // At a value.
            ws();
            if (i_ >= s_.size()) break;
            // Erasing on the first match means that a key repeated in one object is placed at its
            // first occurrence.
            if (auto it = wanted_.find(path); it != wanted_.end()) {
                found_.emplace(*it, i_);
                wanted_.erase(it);
            }
            const char c = s_[i_];
            bool ended = false;  // the value is complete
            if (c == '{' || c == '[') {
                ++i_;
                stack.push_back({c == '{', path.size(), 0});
                ws();
                // An empty container has no child to visit, so it counts as a finished value and
                // its frame goes at once.
                if (i_ < s_.size() && s_[i_] == (c == '{' ? '}' : ']')) {
                    ++i_;
                    stack.pop_back();
                    ended = true;
                } else if (c == '{') {
                    if (!key(path, stack.back().len)) break;
                } else {
                    path += "/0";
                }
            } else if (c == '"') {
                // The string has to be read properly even though its text is dropped, since it may
                // hold commas, brackets or escaped quotes that are not structure.
                std::string ignored;
                if (!string(ignored)) break;
                ended = true;
            } else {
                // Numbers, true, false and null are skipped up to the next delimiter without being
                // validated. A delimiter where a value should start gives an empty token and stops
                // the scan.
                const size_t start = i_;
                while (i_ < s_.size() && std::string_view(",}] \t\r\n").find(s_[i_]) == std::string_view::npos) ++i_;
                if (i_ == start) break;
                ended = true;
            }
            // A container was just opened, and path already names its first child, so go round
            // again for that child.
            if (!ended) continue;
            // After a value: the next element, or the ends of containers.
            bool next = false;
            // After the value at "/a/0", a comma moves the path to "/a/1". A closing bracket pops
            // the frame instead, and the loop goes on in the parent, since the container itself is
            // now a finished value.
            while (!stack.empty()) {
                ws();
                if (i_ >= s_.size()) break;
                Frame& f = stack.back();
                path.resize(f.len);
                if (s_[i_] == ',') {
                    ++i_;
                    ++f.index;
                    if (f.object) {
                        next = key(path, f.len);
                    } else {
                        path += '/';
                        path.append(std::to_string(f.index));
                        next = true;
                    }
                    break;
                }
                if (s_[i_] != (f.object ? '}' : ']')) break;
                ++i_;
                stack.pop_back();
            }
            // Either the outermost value has ended or the text is malformed; in both cases the
            // places found so far are kept.
            if (!next) break;
        }
        // This empties found_, so run() is meant for one call per Locator.
        return std::move(found_);
    }

private:
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    // A key and its ':'; the path becomes the container's pointer plus the key.
    bool key(std::string& path, size_t len) {
        ws();
        std::string k;
        if (!string(k)) return false;
        ws();
        if (i_ >= s_.size() || s_[i_] != ':') return false;
        ++i_;
        // The path changes only once the colon is seen. Under "/x", the key "a/b" gives "/x/a~1b".
        path.resize(len);
        path += '/';
        for (char c : k) {
            if (c == '~') path += "~0";
            else if (c == '/') path += "~1";
            else path += c;
        }
        return true;
    }

    // Writes a code point as one to four bytes, the lead byte carrying the top bits and each later
    // byte six more. For example, 0xE9 becomes 0xC3 0xA9.
    static void utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Four hex digits after "\\u"; nullopt when they are not.
    std::optional<uint32_t> hex4() {
        // The position moves on only after four valid digits, so a failed call consumes nothing.
        if (i_ + 4 > s_.size()) return std::nullopt;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_ + size_t(k)];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f') v |= uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= uint32_t(h - 'A' + 10);
            else return std::nullopt;
        }
        i_ += 4;
        return v;
    }

    // Reads a string token, decoded, into out.
    bool string(std::string& out) {
        // Expects to stand on the opening quote and stops just past the closing one. On false, out
        // may hold part of the text.
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape; without this test the next
            // read would pass the end.
            if (i_ >= s_.size()) return false;
            switch (const char e = s_[i_++]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                auto cp = hex4();
                if (!cp) return false;
                if (*cp >= 0xD800 && *cp < 0xDC00 && i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
                    i_ += 2;
                    auto low = hex4();
                    if (!low) return false;
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                utf8(out, *cp);
                break;
            }
            default: out += e; break;  // '"', '\\', '/'
            }
        }
        return false;
    }

    std::string_view s_;
    size_t i_ = 0;
    // Pointers not yet met; each moves to found_ with the offset where its value starts.
    std::unordered_set<std::string> wanted_;
    std::unordered_map<std::string, size_t> found_;
};

std::string at(const std::string& label, std::pair<int, int> lc) {
    return label + ":" + std::to_string(lc.first) + ":" + std::to_string(lc.second) + ": ";
}

// Which marker each tag promises.
const char* marker_for_tag(std::string_view tag) {
    if (tag == "auto") return "type_collider";
    if (tag == "change_dir") return "Change_direction";
    if (tag == "hole") return "Hole";
    if (tag == "fill" || tag == "fillwin" || tag == "iceend") return "Fill_bridge";
    if (tag == "score") return "roadwin";
    // Null means the tag asks for no marker, which also covers an object without a tag.
    return nullptr;
}

// The reverse of marker_for_tag, so the two must change together. PieceRules also uses a non-null
// result as the test that a class is a marker at all.
const char* tags_for_marker(std::string_view cls) {
    if (cls == "type_collider") return "\"auto\"";
    if (cls == "Change_direction") return "\"change_dir\"";
    if (cls == "Hole") return "\"hole\"";
    if (cls == "Fill_bridge") return "\"fill\", \"fillwin\" or \"iceend\"";
    if (cls == "roadwin") return "\"score\"";
    return nullptr;
}

// Checks that the tag of each object and its marker components agree, walking objects, templates
// and their children. It holds the label by reference and the text as a view, so both must outlive
// it.
class PieceRules {
public:
    PieceRules(const std::string& label, std::string_view text, FileCheck& out) : label_(label), text_(text), out_(out) {}

    void run(const json& doc) {
        if (!doc.is_object()) return;
        if (auto it = doc.find("objects"); it != doc.end() && it->is_array())
            for (size_t i = 0; i < it->size(); ++i) object((*it)[i], "/objects/" + std::to_string(i), 0);
        if (auto it = doc.find("templates"); it != doc.end() && it->is_object())
            for (auto& [name, t] : it->items()) object(t, "/templates/" + escape(name), 0);
        std::vector<std::string> pointers;
        for (const auto& f : found_) pointers.push_back(f.first);
        const auto places = locate_json_pointers(text_, pointers);
        // A pointer that was not located falls back to 1:1, so its message is still reported.
        for (const auto& [pointer, msg] : found_) {
            auto it = places.find(pointer);
            out_.errors.push_back(at(label_, it != places.end() ? it->second : std::pair<int, int>{1, 1}) + msg);
        }
    }

private:
    // Must escape exactly as Locator::key does, because pointers are matched as plain strings.
    static std::string escape(const std::string& key) {
        std::string s;
        for (char c : key) {
            if (c == '~') s += "~0";
            else if (c == '/') s += "~1";
            else s += c;
        }
        return s;
    }

    // Errors wait for their places, found together at the end of run().
    void error(const std::string& pointer, const std::string& msg) { found_.emplace_back(pointer, msg); }

    // The pointer must name the object passed in, since error places are built from it. Objects
    // nested deeper than the layout limit are skipped without an error, which also bounds the
    // recursion.
    void object(const json& o, const std::string& ptr, int depth) {
        if (!o.is_object() || depth > ss::layout::kMaxDepth) return;
        const bool from_template = o.contains("template");
        std::string tag;
        // A tag that is not a string is treated like a missing one.
        if (auto t = o.find("tag"); t != o.end() && t->is_string()) tag = t->get<std::string>();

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
                    // An explicit null counts as missing. This test also runs for objects that
                    // name a template, unlike the pairing of tag and marker below.
                    auto p = comp.find("pos_transfert");
                    if (p == comp.end() || p->is_null())
                        error(ptr + "/components/" + std::to_string(i),
                              "a hole with no transfer point: set \"pos_transfert\" to the object the hole leads to");
                }
            }
        }

        // An object that names a template is not held to the pairing; the templates' own entries
        // are, as run() walks them too.
        if (!from_template) {
            if (const char* need = marker_for_tag(tag)) {
                bool has = false;
                // One matching marker satisfies the tag; further markers that do not fit are
                // reported by the loop below.
                for (auto& [m, i] : markers) has = has || m == need;
                if (!has) {
                    std::string msg = "object tagged \"" + tag + "\" ";
                    if (!markers.empty()) msg += "carries " + markers.front().first + ", but its tag needs " + need;
                    else msg += "has no " + std::string(need) + " component, which its tag needs";
                    error(ptr + "/tag", msg);
                }
            }
            // Without a tag, every marker is an error. An object tagged "hole" that carries only
            // Fill_bridge gets two errors, one at its tag and one at the component's class.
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
    // Kept in the order of discovery, which is also the order of the reported errors.
    std::vector<std::pair<std::string, std::string>> found_;  // pointer, message
};

}  // namespace

std::unordered_map<std::string, std::pair<int, int>> locate_json_pointers(std::string_view text,
                                                                        const std::vector<std::string>& pointers) {
    // This map must stay alive through the function, because order points at its keys rather than
    // copying them.
    const std::unordered_map<std::string, size_t> offsets = Locator(text, pointers).run();
    // Offsets to line:col in one pass, in text order.
    std::vector<std::pair<size_t, const std::string*>> order;
    order.reserve(offsets.size());
    for (const auto& [p, off] : offsets) order.emplace_back(off, &p);
    // Sorting by offset lets the line and column counters below only move forward, however many
    // pointers there are.
    std::sort(order.begin(), order.end());
    std::unordered_map<std::string, std::pair<int, int>> out;
    int line = 1, col = 1;
    size_t i = 0;
    for (const auto& [off, p] : order) {
        // The counters carry over from one pointer to the next. Columns count bytes from 1, so a
        // two-byte UTF-8 character takes two columns.
        for (; i < off && i < text.size(); ++i) {
            if (text[i] == '\n') { ++line; col = 1; } else { ++col; }
        }
        out.emplace(*p, std::pair<int, int>{line, col});
    }
    return out;
}

// An empty result means that the scan did not reach the pointer, either because it is not there or
// because the text broke off first.
std::optional<std::pair<int, int>> locate_json_pointer(std::string_view text, std::string_view pointer) {
    const auto found = locate_json_pointers(text, {std::string(pointer)});
    if (found.empty()) return std::nullopt;
    return found.begin()->second;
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
    // The last argument turns exceptions off, so text that does not parse comes back as a
    // discarded value.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return out;  // the layout checker reports the syntax error
    PieceRules(label, text, out).run(doc);
    return out;
}

FileCheck check_file(ss::Engine& e, const std::string& path) {
    FileCheck out;
    // With an error code the folder test does not throw; a path that does not exist simply is not
    // a folder and goes on to the read below.
    std::error_code ec;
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
    // The comparison is exact, so a name ending in ".JSON" is checked as a level file.
    if (std::filesystem::path(path).extension() != ".json") return check_level_text(path, text);

    // The layout checker's errors: a place given as "line L, column C: "
    // (JSON that does not parse), or a JSON pointer into a file; the
    // pointers of each file are found in one pass.
    struct Found {
        std::string file, pointer, message;
        std::pair<int, int> lc{1, 1};
    };
    std::vector<Found> found;
    for (const ss::layout::LayoutError& err : ss::layout::check_file(e, path)) {
        // An error may belong to a file other than the one being checked, so each keeps its own
        // file name.
        Found f{err.file.empty() ? path : err.file, err.json_path, err.message};
        if (f.pointer.empty()) {
            int line = 0, col = 0, used = 0;
            if (std::sscanf(f.message.c_str(), "line %d, column %d: %n", &line, &col, &used) == 2 && used > 0) {
                f.lc = {line, col};
                f.message.erase(0, size_t(used));
            }
        } else {
            f.message += " (at " + f.pointer + ")";
        }
        found.push_back(std::move(f));
    }
    // Grouping by file means that each file is scanned once, however many errors it has.
    std::map<std::string, std::vector<std::string>> pointers_by_file;
    for (const Found& f : found)
        if (!f.pointer.empty()) pointers_by_file[f.file].push_back(f.pointer);
    for (const auto& [file, pointers] : pointers_by_file) {
        std::string other;
        if (file != path) {
            // If the other file cannot be read, its text stays empty, no pointer is found and its
            // errors keep the place 1:1.
            try { other = read_text_file(file); } catch (const std::exception&) {}
        }
        const auto places = locate_json_pointers(file == path ? std::string_view(text) : std::string_view(other), pointers);
        for (Found& f : found)
            if (f.file == file && !f.pointer.empty())
                if (auto it = places.find(f.pointer); it != places.end()) f.lc = it->second;
    }
    // Reported in the order the layout checker gave them, not in the order of the grouped files.
    for (const Found& f : found) out.errors.push_back(at(f.file, f.lc) + f.message);

    // Text that did not parse adds nothing here, so a syntax error is not reported twice.
    FileCheck pieces = check_layout_pieces(path, text);
    out.errors.insert(out.errors.end(), pieces.errors.begin(), pieces.errors.end());
    // As many as a level file lists; the rest are counted.
    if (out.errors.size() > kMaxErrors) {
        // Counted before the list is cut: with three errors over the limit, unlisted is 3 and the
        // last error kept carries the note.
        out.unlisted = out.errors.size() - kMaxErrors;
        out.errors.resize(kMaxErrors);
        out.errors.back() += " (too many errors; " + std::to_string(out.unlisted) + " more not listed)";
    }
    return out;
}

}  // namespace game::level
