// Turning a parsed layout into objects: objects, components, field values,
// named and file templates, and references resolved once everything exists.
#include "engine/layout/layout_internal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace ss::layout::detail {

namespace {

// Objects in a tree, without recursion.
size_t tree_size(ObjectRef root) {
    // Counts the root too, so a lone object gives 1. The explicit list of objects to visit keeps a
    // deep tree from using up the call stack.
    size_t n = 0;
    std::vector<ObjectRef> todo{root};
    while (!todo.empty()) {
        ObjectRef o = todo.back();
        todo.pop_back();
        ++n;
        for (int i = 0; i < o.child_count(); ++i) todo.push_back(o.child(i));
    }
    return n;
}

// A reference field waiting for every object of the file to exist.
struct PendingRef {
    // The address points into a component's field, and type and value point into the class
    // description and the JSON document. These must stay in place until resolve_pending has run.
    void* address;
    const FieldType* type;
    const json* value;
    std::string path;
    ObjectRef from;
};

// Builds one file's objects in two passes: object() makes the tree and sets plain values, queueing
// references, and resolve_pending() fills those in at the end. A reference can therefore name an
// object that appears later in the file. Named templates are built on first use by a second
// Builder that shares named_.
class Builder {
public:
    Builder(Engine& e, std::string file, const json& doc, std::vector<LayoutError>* sink)
        : e_(e), file_(std::move(file)), dir_(fs::path(file_).parent_path()), doc_(doc), sink_(sink) {}

    // Builds the file's objects as children of `container` (a template root).
    void build(ObjectRef container) {
        if (!doc_.is_object()) { fail("", "expected an object with \"objects\" (and optionally \"templates\")"); return; }
        auto& st = e_.module_state<LayoutState>();
        // Depth and counts live in the engine's LayoutState rather than in the Builder. A template
        // file opened from inside object() arrives here with depth above zero, so it adds to the
        // outer reading's budget instead of starting a new one.
        if (st.depth == 0) {  // a new reading (not a template file opened by one)
            st.made = 0;
            st.over_budget = false;
        }
        for (auto& [k, v] : doc_.items())
            if (k != "objects" && k != "templates" && k != "comment") fail(token(k), "unknown key (expected \"objects\", \"templates\")");
        if (doc_.contains("templates")) {
            const json& t = doc_["templates"];
            // Just the addresses of the JSON entries are stored; a template is built when
            // something names it. The document must therefore outlive the Builder.
            if (!t.is_object()) fail("/templates", "expected an object of named templates");
            else for (auto& [name, v] : t.items()) named_->sources[name] = &v;
        }
        if (!doc_.contains("objects") || !doc_["objects"].is_array()) {
            fail("/objects", "expected a list of objects");
            return;
        }
        const json& objs = doc_["objects"];
        for (size_t i = 0; i < objs.size(); ++i) {
            ObjectRef o = object(objs[i], "/objects/" + std::to_string(i), container);
            if (!o.empty()) roots_.push_back(o);
        }
        // Has to come after the loop: roots_ is complete here, so a path can start at whichever
        // top-level object it names.
        resolve_pending();
    }

    const std::vector<ObjectRef>& roots() const { return roots_; }

private:
    // Without a sink the first error is thrown. With one, the error is recorded and false comes
    // back, so a caller can write "return fail(...)" and let the rest of the file be examined.
    bool fail(const std::string& path, const std::string& msg) {
        LayoutError err(file_, path, msg);
        if (!sink_) throw err;
        sink_->push_back(err);
        return false;
    }

    // Makes one object with its components and children, and returns an empty reference if it
    // could not be made. A bad value inside it, when errors are being collected, skips that value
    // and keeps the object.
    ObjectRef object(const json& j, const std::string& path, ObjectRef parent) {
        if (!j.is_object()) { fail(path, std::string("expected an object, found ") + type_word(j)); return {}; }
        // Nesting, counted through the templates being built for this one,
        // bounds the recursion (and so the stack) whatever the file holds.
        auto& st = e_.module_state<LayoutState>();
        // A top-level object enters with depth 0, so 100 nested levels pass and the 101st is
        // refused.
        if (st.depth >= kMaxDepth) {
            fail(path, "objects nested more than " + std::to_string(kMaxDepth) +
                           " levels deep (children, and the templates they copy, inside each other)");
            return {};
        }
        // Lowers the depth again on each way out, including the early returns below and a thrown
        // error. A missed decrement would leave depth above zero, and the next reading would not
        // reset its counters.
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(d) { ++depth; }
            ~Level() { --depth; }
        } level(st.depth);
        // Once the budget is spent, further objects are refused without a message, so one
        // oversized layout gives one error rather than thousands.
        if (st.over_budget) return {};
        static const char* keys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                     "components", "children", "template", "comment"};
        for (auto& item : j.items()) {
            const std::string& k = item.key();  // a plain name: lambdas cannot capture bindings in every compiler
            if (std::find_if(std::begin(keys), std::end(keys), [&](const char* x) { return k == x; }) == std::end(keys))
                fail(path + token(k), "unknown object key");
        }
        ObjectRef o;
        if (j.contains("template")) {
            TemplateRef t;
            if (!template_value(j["template"], path + "/template", t)) return {};
            // The whole copy is charged before it is made: a template of 40 objects placed 10
            // times costs 400, on top of what building the template itself cost.
            if (!within_budget(tree_size(t.object()), path)) return {};
            o = e_.instantiate(t, parent);
        } else {
            if (!within_budget(1, path)) return {};
            o = e_.create_object("Object", parent);
        }
        // From here on the keys are applied over what the object already has. For a copy of a
        // template, a key that is absent or fails its check leaves the template's value in place,
        // while components and children are added to the copied ones.
        if (j.contains("name")) { std::string n; if (string_value(j["name"], path + "/name", n)) o.set_name(n); }
        if (j.contains("tag")) { std::string t; if (string_value(j["tag"], path + "/tag", t)) o.set_tag(t); }
        if (j.contains("layer")) layer_value(j["layer"], path + "/layer", o);
        if (j.contains("position")) { vec3 p; if (vec_value(j["position"], path + "/position", &p.x, 3)) o.set_local_position(p); }
        if (j.contains("rotation")) { quat q; if (rotation_value(j["rotation"], path + "/rotation", q)) o.set_local_rotation(q); }
        if (j.contains("scale")) { vec3 s; if (vec_value(j["scale"], path + "/scale", &s.x, 3)) o.set_local_scale(s); }
        if (j.contains("components")) {
            const json& cs = j["components"];
            if (!cs.is_array()) fail(path + "/components", "expected a list of components");
            else for (size_t i = 0; i < cs.size(); ++i) component(cs[i], path + "/components/" + std::to_string(i), o);
        }
        if (j.contains("children")) {
            const json& ch = j["children"];
            if (!ch.is_array()) fail(path + "/children", "expected a list of objects");
            else for (size_t i = 0; i < ch.size(); ++i) object(ch[i], path + "/children/" + std::to_string(i), o);
        }
        if (j.contains("active")) { bool a = true; if (bool_value(j["active"], path + "/active", a)) o.set_active(a); }
        return o;
    }

    // Counts `n` more objects of this reading; false (reported once) past the limit.
    bool within_budget(size_t n, const std::string& path) {
        // Checks before adding, so made stays within the limit: with 249999 counted, 1 more is
        // accepted, while 2 more would make 250001 and sets over_budget instead. That flag holds
        // until the next outermost reading begins.
        auto& st = e_.module_state<LayoutState>();
        if (st.over_budget) return false;
        if (st.made + n <= kMaxObjects) {
            st.made += n;
            return true;
        }
        st.over_budget = true;
        return fail(path, "the layout makes more than " + std::to_string(kMaxObjects) +
                              " objects (counting every copy of its templates); this object would make " +
                              std::to_string(n) + " more");
    }

    void component(const json& j, const std::string& path, ObjectRef o) {
        if (!j.is_object() || !j.contains("class") || !j["class"].is_string()) {
            fail(path, "expected {\"class\": NAME, fields...}");
            return;
        }
        const std::string cname = j["class"].get<std::string>();
        const ComponentClass* cls = e_.registry().find(cname);
        if (!cls) { fail(path + "/class", "unknown component class '" + cname + "'"); return; }
        // The component is added before its fields are read because value() writes straight into
        // it. A field that fails to parse keeps whatever the new component started with.
        Component* c = e_.add_component(o, *cls);
        for (auto& [k, v] : j.items()) {
            if (k == "class" || k == "comment") continue;
            const std::string fp = path + token(k);
            const FieldInfo* f = cls->field(k);
            if (!f) {
                // Registered fields are looked up first, so "enabled" reaches the component's own
                // switch when the class has no field of that name.
                if (k == "enabled") { bool b = true; if (bool_value(v, fp, b)) c->enabled = b; continue; }
                fail(fp, "unknown field of " + cname);
                continue;
            }
            value(*f->type, f->address(static_cast<void*>(c)), v, fp, o);
        }
    }

    // Sets one value; reference kinds are queued until every object exists.
    void value(const FieldType& t, void* p, const json& v, const std::string& path, ObjectRef from) {
        // Picks the reader by the field's kind and casts p to the matching type, so p must really
        // point at storage of that kind. Lists and records call back into this method for their
        // parts, extending the path so that an error names the exact element.
        switch (t.kind) {
        case FieldKind::Bool: bool_value(v, path, *static_cast<bool*>(p)); break;
        case FieldKind::Int: case FieldKind::Enum: int_value(v, path, *static_cast<int32_t*>(p)); break;
        case FieldKind::Float:
            if (v.is_number()) float_value(v, path, *static_cast<float*>(p));
            else fail(path, std::string("expected a number, found ") + type_word(v));
            break;
        case FieldKind::String: string_value(v, path, *static_cast<std::string*>(p)); break;
        case FieldKind::Vec2: vec_value(v, path, &static_cast<vec2*>(p)->x, 2); break;
        case FieldKind::Vec3: vec_value(v, path, &static_cast<vec3*>(p)->x, 3); break;
        case FieldKind::Rotation: rotation_value(v, path, *static_cast<quat*>(p)); break;
        case FieldKind::Colour: colour_value(v, path, *static_cast<Colour*>(p)); break;
        case FieldKind::LayerMask: mask_value(v, path, *static_cast<LayerMask*>(p)); break;
        case FieldKind::Material:
            if (v.is_string()) static_cast<MaterialRef*>(p)->name = v.get<std::string>();
            else fail(path, std::string("expected a material name, found ") + type_word(v));
            break;
        case FieldKind::Sound:
            if (v.is_string()) static_cast<ClipRef*>(p)->name = v.get<std::string>();
            else fail(path, std::string("expected a sound name, found ") + type_word(v));
            break;
        case FieldKind::Template: {
            TemplateRef tr;
            // Null clears a template reference. For object and component references below, null
            // leaves the field as it stands.
            if (v.is_null()) *static_cast<TemplateRef*>(p) = {};
            else if (template_value(v, path, tr)) *static_cast<TemplateRef*>(p) = tr;
            break;
        }
        case FieldKind::Object: case FieldKind::Component:
            if (v.is_null()) break;
            if (!v.is_string()) { fail(path, std::string("expected an object path, found ") + type_word(v)); break; }
            // The text is not looked up yet, since the target may not have been built. The
            // referring object is kept for paths that start with "./" or "../".
            pending_.push_back({p, &t, &v, path, from});
            break;
        case FieldKind::List: {
            if (!v.is_array()) { fail(path, std::string("expected a list, found ") + type_word(v)); break; }
            // The list takes its final size before element addresses are taken. Queued references
            // keep those addresses, and resizing the list again before resolve_pending could leave
            // them dangling. An empty array empties the list.
            t.list.resize(p, v.size());
            for (size_t i = 0; i < v.size(); ++i) value(*t.element, t.list.element(p, i), v[i], path + "/" + std::to_string(i), from);
            break;
        }
        case FieldKind::Struct: {
            if (!v.is_object()) { fail(path, std::string("expected an object, found ") + type_word(v)); break; }
            for (auto& [k, mv] : v.items()) {
                const FieldInfo* m = nullptr;
                // Records match their members by name here, and a key with no match is an error.
                // Members left out of the JSON keep their present values.
                for (const FieldInfo& f : *t.members) if (f.name == k) m = &f;
                if (!m) { fail(path + token(k), "unknown field of the record"); continue; }
                value(*m->type, m->address(p), mv, path + token(k), from);
            }
            break;
        }
        }
    }

    bool bool_value(const json& v, const std::string& path, bool& out) {
        if (!v.is_boolean()) return fail(path, std::string("expected true or false, found ") + type_word(v));
        out = v.get<bool>();
        return true;
    }
    bool int_value(const json& v, const std::string& path, int32_t& out) {
        // Judges by how the number is written: 2 is accepted, 2.0 is a float to the parser and is
        // refused.
        if (!v.is_number_integer()) return fail(path, std::string("expected an integer, found ") + type_word(v));
        const long long x = whole(v);
        if (x < INT32_MIN || x > INT32_MAX) return fail(path, "integer out of the 32-bit range");
        out = int32_t(x);
        return true;
    }
    // An integer value, huge unsigned ones saturated (not wrapped to negatives).
    static long long whole(const json& v) {
        // 18446744073709551615 would otherwise convert to -1 and pass int_value's range check.
        // Saturated to INT64_MAX, it fails the range checks in int_value, layer_value and
        // mask_value.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return INT64_MAX;
        return v.get<long long>();
    }
    bool string_value(const json& v, const std::string& path, std::string& out) {
        if (!v.is_string()) return fail(path, std::string("expected a string, found ") + type_word(v));
        out = v.get<std::string>();
        return true;
    }
    // Reads exactly n numbers, with n at most 4, the size of got. Callers pass the address of x,
    // so the vector's components must lie next to each other in memory.
    bool vec_value(const json& v, const std::string& path, float* out, int n) {
        if (!v.is_array() || int(v.size()) != n)
            return fail(path, "expected a list of " + std::to_string(n) + " numbers");
        float got[4] = {};
        for (int i = 0; i < n; ++i) {
            if (!v[size_t(i)].is_number()) return fail(path + "/" + std::to_string(i), "expected a number");
            if (!float_value(v[size_t(i)], path + "/" + std::to_string(i), got[i])) return false;
        }
        // Copied once the numbers have passed, so a bad third element does not leave out half
        // changed.
        std::copy(got, got + n, out);
        return true;
    }
    // A number that a float holds (a double such as 1e300 would turn infinite).
    bool float_value(const json& v, const std::string& path, float& out) {
        const double x = v.get<double>();
        if (!std::isfinite(float(x)))
            return fail(path, "number out of the range of a float (about -3.4e38 to 3.4e38)");
        out = float(x);
        return true;
    }
    // A single number is a turn about y: 90 gives the same kind of value as a list, through
    // quat_about_y instead of quat_from_euler. The number case comes first because anything else
    // that is not a list is an error.
    bool rotation_value(const json& v, const std::string& path, quat& out) {
        if (v.is_number()) {
            float deg = 0.0f;
            if (!float_value(v, path, deg)) return false;
            out = quat_about_y(deg);
            return true;
        }
        vec3 e;
        if (!v.is_array()) return fail(path, "expected a rotation: degrees about y, or [x, y, z] degrees");
        if (!vec_value(v, path, &e.x, 3)) return false;
        out = quat_from_euler(e);
        return true;
    }
    bool colour_value(const json& v, const std::string& path, Colour& out) {
        if (v.is_string()) {
            if (parse_hex_colour(v.get<std::string>(), out)) return true;
            return fail(path, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        }
        if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // Alpha starts at 1 and vec_value overwrites as many entries as the list has, so [0.2,
            // 0.4, 0.6] comes out opaque. The components are not limited to 0..1 here.
            float c[4] = {1, 1, 1, 1};
            if (!vec_value(v, path, c, int(v.size()))) return false;
            out = Colour(c[0], c[1], c[2], c[3]);
            return true;
        }
        return fail(path, "expected a colour: [r, g, b], [r, g, b, a] or \"#rrggbb\"");
    }
    bool layer_value(const json& v, const std::string& path, ObjectRef o) {
        // Accepts an index or a name. The index is checked as a long long before it is narrowed to
        // int, so a huge number cannot wrap into 0..31.
        if (v.is_number_integer()) {
            const long long l = whole(v);
            if (l < 0 || l > 31) return fail(path, "layer index out of 0..31");
            o.set_layer(int(l));
            return true;
        }
        if (!v.is_string()) return fail(path, "expected a layer name");
        // A negative index is how layer_index reports an unknown name; it must be caught before it
        // is used as a layer, or as a shift in mask_value.
        const int l = e_.layer_index(v.get<std::string>());
        if (l < 0) return fail(path, "unknown layer '" + v.get<std::string>() + "'");
        o.set_layer(l);
        return true;
    }
    bool mask_value(const json& v, const std::string& path, LayerMask& out) {
        if (v.is_number_integer()) {
            const long long bits = whole(v);
            if (bits < 0 || bits > UINT32_MAX) return fail(path, "a layer mask as a number is a 32-bit pattern, 0 to 4294967295");
            out.bits = uint32_t(bits);
            return true;
        }
        if (!v.is_array()) return fail(path, "expected a list of layer names");
        // Names are gathered in a separate mask, so one unknown name leaves out untouched. Layers
        // 0 and 3 set bits 1 and 8, the same pattern as writing the number 9, and a repeated name
        // changes nothing.
        LayerMask m;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_string()) return fail(path + "/" + std::to_string(i), "expected a layer name");
            const int l = e_.layer_index(v[i].get<std::string>());
            if (l < 0) return fail(path + "/" + std::to_string(i), "unknown layer '" + v[i].get<std::string>() + "'");
            m.bits |= 1u << l;
        }
        out = m;
        return true;
    }
    // Looks the text up among the file's named templates first and treats it as a file path
    // otherwise, so a named template hides a file of the same name. A named one is built at its
    // first use and reused from built afterwards.
    bool template_value(const json& v, const std::string& path, TemplateRef& out) {
        if (!v.is_string()) return fail(path, std::string("expected a template name or file, found ") + type_word(v));
        const std::string name = v.get<std::string>();
        if (auto it = named_->sources.find(name); it != named_->sources.end()) {
            // Named templates belong to this reading of the file: a later
            // reading (the file may have changed) builds them afresh.
            if (auto c = named_->built.find(name); c != named_->built.end()) {
                out = c->second;
                return true;
            }
            // The name is already in the set when its own building led back here: A holds a child
            // made from B, and B one made from A. Sharing named_ between builders is what makes
            // the cycle visible at every depth of nesting.
            if (!named_->building.insert(name).second)
                return fail(path, "template '" + name + "' contains itself");
            ObjectRef root = e_.create_template(name);
            // The sub-builder has its own pending list, so references inside the template are
            // resolved now, before copies are made from it, and apart from those still waiting in
            // the outer builder.
            Builder sub(e_, file_, doc_, sink_);
            sub.named_ = named_;  // shared, never copied: a chain of templates stays linear
            ObjectRef o = sub.object(*it->second, "/templates" + token(name), root);
            sub.resolve_pending();
            // Taken out before the result is examined, so a template that failed is not reported
            // as containing itself when the file names it again.
            named_->building.erase(name);
            if (o.empty()) return false;
            // The template is the object itself: lift it out of the holder.
            o.set_parent({}, false);
            root.destroy();
            out = named_->built[name] = TemplateRef{o.handle()};
            return true;
        }
        // Relative to the folder of the file being read: "props/b.json" named in "levels/a.json"
        // becomes "levels/props/b.json". An absolute path replaces the folder, as the path
        // operator does.
        const std::string file = (dir_ / name).string();
        try {
            out = load_template(e_, file);
            return true;
        } catch (const std::exception& err) {
            return fail(path, err.what());  // names this file and place, then the template's own error
        }
    }

    // Finds the object a reference names. Paths starting with "." or ".." steps walk from the
    // referring object; others match their first part against roots_ and walk down from there, and
    // the engine's own find is the last resort.
    ObjectRef resolve_path(const std::string& p, ObjectRef from) {
        if (p.empty()) return {};
        auto walk = [&](ObjectRef start, std::string_view rest) -> ObjectRef {
            ObjectRef cur = start;
            // Takes one part at a time: "../Sibling" goes to the parent, then to its child
            // Sibling. The walk ends with an empty reference as soon as a step finds nothing, and
            // a trailing slash has no effect.
            while (!rest.empty() && !cur.empty()) {
                auto slash = rest.find('/');
                std::string_view part = rest.substr(0, slash);
                rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
                if (part == ".") continue;
                if (part == "..") { cur = cur.parent(); continue; }
                cur = cur.find_child(part);
            }
            return cur;
        };
        if (p == "." || p.rfind("./", 0) == 0 || p.rfind("../", 0) == 0 || p == "..") return walk(from, p);
        std::string_view sv = p;
        auto slash = sv.find('/');
        std::string_view first = sv.substr(0, slash);
        // Several roots may share a name. The first whose remaining path also resolves wins, so
        // "Player/Model" passes over a Player without a Model and tries the next one.
        for (ObjectRef r : roots_) {
            if (r.name() != first) continue;
            if (slash == std::string_view::npos) return r;
            ObjectRef c = walk(r, sv.substr(slash + 1));
            if (!c.empty()) return c;
        }
        return e_.find(p);  // an object already in the scene (a kept one, say)
    }

    // Fills in the queued references once the objects exist. When errors are collected, a failed
    // one is reported under the path of its own field, the field is left as it was, and the rest
    // are still tried.
    void resolve_pending() {
        for (PendingRef& r : pending_) {
            // Reading this as a string is sound because value() queues strings alone. An empty
            // string resolves to nothing and is reported as a missing object.
            const std::string p = r.value->get<std::string>();
            ObjectRef o = resolve_path(p, r.from);
            if (o.empty()) { fail(r.path, "no object at path '" + p + "'"); continue; }
            // An object field takes the object itself. A component field needs one more step: the
            // first component on that object that is_instance accepts for the field's class.
            if (r.type->kind == FieldKind::Object) {
                *static_cast<ObjectRef*>(r.address) = o;
                continue;
            }
            const ComponentClass* cls = e_.registry().find(r.type->class_key);
            Component* hit = nullptr;
            for (Component* c : o.components())
                if (cls ? cls->is_instance(c) : false) { hit = c; break; }
            // A class missing from the registry is told apart from an object that lacks the
            // component, since both leave hit null. This test must come first because the next
            // message reads cls->name.
            if (!cls) { fail(r.path, "the referenced component class is not registered"); continue; }
            if (!hit) { fail(r.path, "object '" + p + "' has no " + cls->name); continue; }
            *reinterpret_cast<Handle*>(r.address) = hit->handle();  // Ref<T> holds one Handle
        }
        // The entries hold raw addresses, so they are dropped as soon as they have been used.
        pending_.clear();
    }

    Engine& e_;
    std::string file_;
    fs::path dir_;
    const json& doc_;
    std::vector<LayoutError>* sink_;
    // The file's named templates: their JSON, those built in this reading,
    // those being built (a cycle guard). One per reading of a file.
    struct Named {
        std::map<std::string, const json*> sources;
        std::map<std::string, TemplateRef> built;
        std::set<std::string> building;
    };
    // A fresh set for the outermost Builder of a file; sub-builders replace theirs with the
    // parent's pointer, so a template built deep inside one object is found again by the next.
    std::shared_ptr<Named> named_ = std::make_shared<Named>();
    std::vector<PendingRef> pending_;
    // Top-level objects in file order, the starting points for paths in resolve_path.
    std::vector<ObjectRef> roots_;
};

}  // namespace

// Builds a whole file under a new template container.
ObjectRef build_container(Engine& e, const std::string& file, const json& doc, std::vector<LayoutError>* sink) {
    // The container is a template, so what is built under it serves as a mould to copy from. With
    // a sink, it is returned even when errors were recorded and may be incomplete, so the caller
    // should look at the list; in either case the caller has to keep or destroy it.
    ObjectRef container = e.create_template(fs::path(file).filename().string());
    try {
        Builder b(e, file, doc, sink);
        b.build(container);
    } catch (...) {
        // A throw would otherwise leave a half-built container that no caller has a reference to.
        // The same error then goes on to the caller.
        e.destroy(container);
        throw;
    }
    return container;
}

}  // namespace ss::layout::detail
