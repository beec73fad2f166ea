/*
 * Reads layout text, parses it with errors that carry a line and column, and hands the JSON to
 * build_container, which makes the objects under a template container. Scene preparation, template
 * files, strings and checks share that path and differ in what they do with the container: keep it
 * for later copies, lift out its single root, copy its children into the scene, or destroy it.
 * LayoutState, held by the engine, caches scenes and templates by normalised path and records
 * which template files are being loaded.
 */
#include "engine/layout/layout_internal.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace ss::layout {

using namespace detail;

// The base class is initialised first, so the full text is put together from f, p and m before
// they are moved into the members. An empty path drops its part: "a.json: message".
LayoutError::LayoutError(std::string f, std::string p, std::string m)
    : std::runtime_error(f + ": " + (p.empty() ? "" : p + ": ") + m), file(std::move(f)), json_path(std::move(p)),
      message(std::move(m)) {}


namespace detail {

// One step of a JSON pointer: "~" and "/" inside a key are escaped.
std::string token(std::string_view key) {
    std::string t;
    t.reserve(key.size() + 1);
    t += '/';
    for (char c : key) {
        if (c == '~') t += "~0";
        else if (c == '/') t += "~1";
        else t += c;
    }
    return t;
}

// Gives different spellings of a path one cache key, "a/../b.json" and "b.json" for example. If
// the file system query fails, the path is tidied as text alone instead of throwing.
std::string normal(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal().string() : p.string();
}

const char* type_word(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a bool";
    case json::value_t::number_integer: case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    default: return "something else";
    }
}

}  // namespace detail

namespace {

std::string read_file(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw LayoutError(path, "", "is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LayoutError(path, "", "cannot open the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // A UTF-8 byte order mark (some editors write one) is not part of the
    // text: places are counted from the first character after it.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

// "line L, column C" of a byte offset, which editors understand.
std::string line_col_text(const std::string& text, size_t offset) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') { ++line; col = 1; } else { ++col; }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The library's document builder, keeping where and why the text is not
// JSON: a number out of range is reported by the library without a place.
class DocumentReader : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    // The false turns off the base parser's own exceptions; parse_error below records the failure
    // and returns false, which stops the parse. parse_json must then check failed before it uses
    // doc.
    explicit DocumentReader(json& doc) : json_sax_dom_parser(doc, false) {}
    bool parse_error(size_t position, const std::string& last_token, const nlohmann::detail::exception& ex) {
        failed = true;
        position_ = position;
        token_ = last_token;
        out_of_range_ = dynamic_cast<const json::out_of_range*>(&ex) != nullptr;
        message_ = ex.what();
        return false;
    }
    bool failed = false;

    std::string error(const std::string& text) const {
        // For a token "1e999" that ends at position 15, the start is 15 - 5 = 10, so the reported
        // place is the number's first digit.
        if (out_of_range_) {
            // The position is just past the number.
            const size_t start = position_ >= token_.size() ? position_ - token_.size() : 0;
            return line_col_text(text, start) + ": invalid JSON: the number " + token_ +
                   " is out of range (a number in a layout must fit a double)";
        }
        std::string msg = message_;
        if (auto p = msg.find("syntax error"); p != std::string::npos) msg = msg.substr(p);
        // The position counts the characters read, including the offending one, so one is taken
        // off to point at it; zero stays zero.
        return line_col_text(text, position_ > 0 ? position_ - 1 : 0) + ": invalid JSON: " + msg;
    }

private:
    size_t position_ = 0;
    std::string token_, message_;
    bool out_of_range_ = false;
};

json parse_json(const std::string& text, const std::string& file) {
    json doc;
    DocumentReader reader(doc);
    json::sax_parse(text, &reader);
    if (reader.failed) throw LayoutError(file, "", reader.error(text));
    return doc;
}

// Prepares a scene over two calls of step(): the first reads and parses (0.5), the second builds
// the template container (1.0). build() then copies the container's children, so it needs stage 2
// to have been reached.
class LayoutPreparation : public ScenePreparation {
public:
    LayoutPreparation(Engine& e, SceneInfo s) : e_(e), scene_(std::move(s)) {
        auto& st = e_.module_state<LayoutState>();
        auto it = st.scenes.find(normal(scene_.path));
        // A scene prepared earlier starts at stage 2 and skips the file. The alive() test matters
        // because a cache entry can outlast the template it refers to.
        if (it != st.scenes.end() && it->second.object().alive()) { container_ = it->second; stage_ = 2; }
    }
    float step() override {
        if (stage_ == 0) {
            doc_ = parse_json(read_file(scene_.path), scene_.path);
            stage_ = 1;
            return 0.5f;
        }
        if (stage_ == 1) {
            ObjectRef c = build_container(e_, scene_.path, doc_, nullptr);
            container_ = TemplateRef{c.handle()};
            e_.module_state<LayoutState>().scenes[normal(scene_.path)] = container_;
            doc_ = json();
            stage_ = 2;
        }
        return 1.0f;
    }
    void build(Engine& e) override { e.instantiate_children(container_); }

private:
    Engine& e_;
    SceneInfo scene_;
    json doc_;
    int stage_ = 0;
    TemplateRef container_;
};

}  // namespace

// Returns the cached template while it is alive; otherwise loads the file and caches the result
// under its normalised path. A load that throws stores nothing, so a later call tries again.
TemplateRef load_template(Engine& e, const std::string& path) {
    auto& st = e.module_state<LayoutState>();
    const std::string key = normal(path);
    if (auto it = st.templates.find(key); it != st.templates.end() && it->second.object().alive()) return it->second;
    const std::string ext = fs::path(path).extension().string();
    // The insert fails when the same file is already being loaded further up the call stack, as
    // when a.json names b.json and b.json names a.json. Without this the two would recurse into
    // each other.
    if (!st.loading.insert(key).second) throw LayoutError(path, "", "the template contains itself");
    struct Done {
        std::set<std::string>& set;
        std::string key;
        // Runs on return and on a throw alike; a key left behind would make the next load of this
        // file look like a cycle.
        ~Done() { set.erase(key); }
    } done{st.loading, key};
    TemplateRef t;
    if (ext != ".json") {
        auto src = st.sources.find(ext);
        if (src == st.sources.end()) throw LayoutError(path, "", "no template source for files of kind '" + ext + "'");
        t = src->second(e, path);
    } else {
        const json doc = parse_json(read_file(path), path);
        ObjectRef container = build_container(e, path, doc, nullptr);
        if (container.child_count() != 1) {
            e.destroy(container);
            throw LayoutError(path, "/objects", "a template file holds exactly one root object");
        }
        ObjectRef root = container.child(0);
        // The root must leave the container before the container is destroyed, or it would go with
        // it.
        root.set_parent({}, false);
        e.destroy(container);
        t = TemplateRef{root.handle()};
    }
    st.templates[key] = t;
    return t;
}

void register_template_source(Engine& e, const std::string& extension, TemplateSource source) {
    e.module_state<LayoutState>().sources[extension] = std::move(source);
}

// Builds under a template container first and copies the children into the scene afterwards, so a
// layout error throws before the scene gets its objects. The container is just a mould and is
// destroyed once copied.
std::vector<ObjectRef> build_string(Engine& e, const std::string& text, const std::string& label) {
    const json doc = parse_json(text, label);
    ObjectRef container = build_container(e, label, doc, nullptr);
    std::vector<ObjectRef> roots = e.instantiate_children(TemplateRef{container.handle()});
    e.destroy(container);
    return roots;
}

std::vector<ObjectRef> build_file(Engine& e, const std::string& path) { return build_string(e, read_file(path), path); }

// With a list to fill, build_container records bad values and carries on, so one call can report
// several. Unreadable files and broken JSON still throw; the handlers add those to the same list.
std::vector<LayoutError> check_file(Engine& e, const std::string& path) {
    std::vector<LayoutError> errors;
    try {
        const json doc = parse_json(read_file(path), path);
        ObjectRef container = build_container(e, path, doc, &errors);
        e.destroy(container);
    } catch (const LayoutError& err) {
        errors.push_back(err);
    } catch (const std::exception& err) {
        errors.emplace_back(path, "", err.what());
    }
    return errors;
}

std::unique_ptr<ScenePreparation> SceneLoaderFromLayouts::prepare(Engine& e, const SceneInfo& s) {
    return std::make_unique<LayoutPreparation>(e, s);
}

}  // namespace ss::layout
