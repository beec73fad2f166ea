// Writing live objects back as a layout (the debugging view of a scene).
#include "engine/layout/layout.h"

#include <nlohmann/json.hpp>

namespace ss::layout {

using json = nlohmann::json;

namespace {

// Turns objects into JSON by recursion: object() writes one object and then its children, and
// value() writes one component field, calling itself for lists and structs. References to other
// objects become strings and are never followed, so two components that point at each other's
// objects can't cause an endless loop.
class Writer {
public:
    explicit Writer(Engine& e) : e_(e) {}

    json objects(const std::vector<ObjectRef>& roots) {
        roots_ = roots;
        json list = json::array();
        for (ObjectRef r : roots) list.push_back(object(r));
        return list;
    }

private:
    // Collects names from the object up to its root, then joins them backwards: Hand under Arm
    // under Player gives "Player/Arm/Hand". Siblings with equal names share a path.
    std::string path_of(ObjectRef o) {
        std::vector<std::string> parts;
        for (ObjectRef cur = o; !cur.empty(); cur = cur.parent()) parts.push_back(cur.name());
        std::string out;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
        return out;
    }

    // A dead object is caught first and gives null. A prototype object has no place in the scene,
    // so the name of its template's root is written instead of a path.
    json reference(ObjectRef o) {
        if (!o.alive()) return nullptr;
        if (ObjectData* d = e_.find_object_data(o.handle()); d && d->prototype)
            return "<template " + o.root().name() + ">";
        return path_of(o);
    }

    // The casts are unchecked: p must point to a value of exactly the C++ type that t.kind stands
    // for. A kind without a case gives null.
    json value(const FieldType& t, void* p) {
        switch (t.kind) {
        case FieldKind::Bool: return *static_cast<bool*>(p);
        case FieldKind::Int: case FieldKind::Enum: return *static_cast<int32_t*>(p);
        case FieldKind::Float: return *static_cast<float*>(p);
        case FieldKind::String: return *static_cast<std::string*>(p);
        case FieldKind::Vec2: { auto v = *static_cast<vec2*>(p); return json::array({v.x, v.y}); }
        case FieldKind::Vec3: { auto v = *static_cast<vec3*>(p); return json::array({v.x, v.y, v.z}); }
        case FieldKind::Rotation: { auto v = euler_from_quat(*static_cast<quat*>(p)); return json::array({v.x, v.y, v.z}); }
        case FieldKind::Colour: { auto c = *static_cast<Colour*>(p); return json::array({c.r, c.g, c.b, c.a}); }
        // Names are preferred, but one unnamed layer turns the whole mask into its number: bits 0
        // and 2 give two names, or 5 if layer 2 has no name.
        case FieldKind::LayerMask: {
            const uint32_t bits = static_cast<LayerMask*>(p)->bits;
            json names = json::array();
            for (int i = 0; i < 32; ++i) {
                if (!(bits >> i & 1u)) continue;
                if (e_.layer_name(i).empty()) return bits;  // an unnamed layer: keep the bits
                names.push_back(e_.layer_name(i));
            }
            return names;
        }
        case FieldKind::Material: return static_cast<MaterialRef*>(p)->name;
        case FieldKind::Sound: return static_cast<ClipRef*>(p)->name;
        case FieldKind::Object: return reference(*static_cast<ObjectRef*>(p));
        case FieldKind::Template: {
            const TemplateRef& t = *static_cast<TemplateRef*>(p);
            // Both arms are wrapped in json because the conditional operator needs a common type.
            return t.empty() || !t.object().alive() ? json(nullptr) : json("<template " + t.object().name() + ">");
        }
        case FieldKind::Component: {
            // Only the path of the owning object is written; the component's class does not appear
            // in it.
            Component* c = detail::find_component(*static_cast<Handle*>(p));  // Ref<T> holds one Handle
            return c ? reference(c->object()) : json(nullptr);
        }
        case FieldKind::List: {
            json a = json::array();
            const size_t n = t.list.size(p);
            for (size_t i = 0; i < n; ++i) a.push_back(value(*t.element, t.list.element(p, i)));
            return a;
        }
        case FieldKind::Struct: {
            json o = json::object();
            for (const FieldInfo& f : *t.members) o[f.name] = value(*f.type, f.address(p));
            return o;
        }
        }
        return nullptr;
    }

    json object(ObjectRef o) {
        json j = json::object();
        j["name"] = o.name();
        if (!o.tag().empty()) j["tag"] = o.tag();
        // Members at their default value are left out, here and below: layer 0, active, zero
        // position and rotation, unit scale.
        if (o.layer() != 0) j["layer"] = e_.layer_name(o.layer()).empty() ? json(o.layer()) : json(e_.layer_name(o.layer()));
        if (!o.active_self()) j["active"] = false;
        const vec3 p = o.local_position(), s = o.local_scale(), r = o.local_euler_angles();
        if (p != vec3(0.0f)) j["position"] = {p.x, p.y, p.z};
        if (r != vec3(0.0f)) j["rotation"] = {r.x, r.y, r.z};
        if (s != vec3(1.0f)) j["scale"] = {s.x, s.y, s.z};
        json comps = json::array();
        for (Component* c : o.components()) {
            json cj = json::object();
            cj["class"] = c->class_name();
            // For a class that registers "enabled" as a field, the loop below writes the same key
            // again, so there a true value appears too.
            if (!c->enabled) cj["enabled"] = false;
            // The address handed over is that of the Component base, so f.address has to reckon
            // from there.
            for (const FieldInfo& f : c->component_class().fields) cj[f.name] = value(*f.type, f.address(static_cast<void*>(c)));
            comps.push_back(std::move(cj));
        }
        if (!comps.empty()) j["components"] = std::move(comps);
        if (o.child_count() > 0) {
            json kids = json::array();
            for (int i = 0; i < o.child_count(); ++i) kids.push_back(object(o.child(i)));
            j["children"] = std::move(kids);
        }
        return j;
    }

    Engine& e_;
    std::vector<ObjectRef> roots_;
};

}  // namespace

// Keys come out in alphabetical order, since nlohmann::json keeps objects in a sorted map. No
// roots give an empty "objects" array.
std::string write_layout(Engine& e, const std::vector<ObjectRef>& roots) {
    json doc = json::object();
    doc["objects"] = Writer(e).objects(roots);
    return doc.dump(2);
}

}  // namespace ss::layout
