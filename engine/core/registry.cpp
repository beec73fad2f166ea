/*
 * Answers lookups on the class tables that Registry::add fills: a class by name or by type key,
 * and a field or method inside a class by its name. A miss gives nullptr, never an exception, so
 * the caller must test the result.
 */
#include "engine/core/registry.h"

namespace ss {

const char* field_kind_name(FieldKind k) {
    switch (k) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "vec2";
    case FieldKind::Vec3: return "vec3";
    case FieldKind::Rotation: return "rotation";
    case FieldKind::Colour: return "colour";
    case FieldKind::LayerMask: return "layer mask";
    case FieldKind::Enum: return "enum";
    case FieldKind::Object: return "object reference";
    case FieldKind::Component: return "component reference";
    case FieldKind::Template: return "template reference";
    case FieldKind::Material: return "material reference";
    case FieldKind::Sound: return "sound reference";
    case FieldKind::Struct: return "record";
    case FieldKind::List: return "list";
    }
    return "?";
}

// Scans in registration order, so the first of two equal names wins. The pointer aims into the
// vector: a later ClassBuilder::field call can reallocate it and leave the pointer dangling.
const FieldInfo* ComponentClass::field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* ComponentClass::method(std::string_view n) const {
    for (const MethodInfo& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const ComponentClass* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

// A class added under two names has two tables but one key, and the table added last answers here.
const ComponentClass* Registry::find(const void* key) const {
    auto it = by_key_.find(key);
    return it == by_key_.end() ? nullptr : it->second;
}

// The map is sorted, so classes come out in name order, not registration order.
std::vector<const ComponentClass*> Registry::classes() const {
    std::vector<const ComponentClass*> out;
    for (auto& [n, c] : by_name_) out.push_back(c.get());
    return out;
}


}  // namespace ss
