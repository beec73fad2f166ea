// The component class registry: one table per class with its fields and
// button methods, bound by member pointer.
//
//   void register_play(ss::Registry& r) {
//       r.add<SwipeControl>("SwipeControl")
//           .field("deadzone", &SwipeControl::deadzone)
//           .field("winlevel", &SwipeControl::winlevel)
//           .method("Reset", &SwipeControl::Reset);
//   }
//
// The layouts set fields through this table (and report unknown classes and
// fields as errors), template copies use it to clone components and to remap
// the references that point inside the copied tree, and debugging tools list
// and print fields through it. Field types are a closed set (FieldKind);
// std::vector of any of them is a list; enums are stored as 32-bit integers.
#pragma once

#include "engine/core/object.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ss {

enum class FieldKind : uint8_t {
    Bool, Int, Float, String, Vec2, Vec3, Rotation, Colour, LayerMask, Enum,
    Object, Component, Template, Material, Sound, Struct, List,
};
const char* field_kind_name(FieldKind k);

struct FieldType;
struct FieldInfo;

// Type-erased access to a std::vector<E>.
struct ListOps {
    size_t (*size)(const void* list);
    void (*resize)(void* list, size_t n);
    void* (*element)(void* list, size_t i);
};

struct FieldType {
    FieldKind kind = FieldKind::Int;
    const void* class_key = nullptr;         // Component: the referenced class
    const char* type_name = "";              // for messages
    const FieldType* element = nullptr;      // List: element type
    ListOps list{};                          // List
    const std::vector<FieldInfo>* members = nullptr;  // Struct: its fields
};

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    // Address of the field inside an object of the owning class (a component,
    // or a plain struct for Struct members).
    std::function<void*(void*)> address;
};

struct MethodInfo {
    std::string name;
    bool takes_int = false;
    std::function<void(Component&, int)> call;
};

enum HookFlags : uint8_t {
    kHookFrame = 1, kHookFixed = 2, kHookTrigger = 4, kHookFirstFrame = 8,
};

struct ComponentClass {
    std::string name;
    const void* key = nullptr;
    uint8_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::function<bool(const Component*)> is_instance;  // dynamic type test
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
};

template <class T>
const void* type_key() {
    static const char k = 0;
    return &k;
}

namespace detail {
template <class T> struct is_vector : std::false_type {};
template <class E, class A> struct is_vector<std::vector<E, A>> : std::true_type { using element = E; };
template <class T> struct is_ref : std::false_type {};
template <class T> struct is_ref<Ref<T>> : std::true_type { using target = T; };
}  // namespace detail

// Plain record types used as field values (for example a table of sounds)
// describe their members once with describe_struct<T>(...).
template <class T>
struct StructFields {
    static std::vector<FieldInfo>& members() { static std::vector<FieldInfo> m; return m; }
};

template <class M>
const FieldType* field_type_of();

template <class C>
class ClassBuilder;

template <class S>
class StructBuilder {
public:
    template <class M>
    StructBuilder& field(std::string name, M S::*member) {
        StructFields<S>::members().push_back(
            {std::move(name), field_type_of<M>(), [member](void* p) -> void* { return &(static_cast<S*>(p)->*member); }});
        return *this;
    }
};
// Describes the members of a plain struct; call once before registering a
// component that has a field of this type.
template <class S>
StructBuilder<S> describe_struct() {
    StructFields<S>::members().clear();
    return {};
}

template <class M>
const FieldType* field_type_of() {
    static const FieldType t = [] {
        FieldType f;
        if constexpr (std::is_same_v<M, bool>) f = {FieldKind::Bool, nullptr, "bool"};
        else if constexpr (std::is_enum_v<M>) { static_assert(sizeof(M) == 4); f = {FieldKind::Enum, nullptr, "enum"}; }
        else if constexpr (std::is_same_v<M, int32_t>) f = {FieldKind::Int, nullptr, "int"};
        else if constexpr (std::is_same_v<M, float>) f = {FieldKind::Float, nullptr, "float"};
        else if constexpr (std::is_same_v<M, std::string>) f = {FieldKind::String, nullptr, "string"};
        else if constexpr (std::is_same_v<M, vec2>) f = {FieldKind::Vec2, nullptr, "vec2"};
        else if constexpr (std::is_same_v<M, vec3>) f = {FieldKind::Vec3, nullptr, "vec3"};
        else if constexpr (std::is_same_v<M, quat>) f = {FieldKind::Rotation, nullptr, "rotation"};
        else if constexpr (std::is_same_v<M, Colour>) f = {FieldKind::Colour, nullptr, "colour"};
        else if constexpr (std::is_same_v<M, LayerMask>) f = {FieldKind::LayerMask, nullptr, "layer mask"};
        else if constexpr (std::is_same_v<M, ObjectRef>) f = {FieldKind::Object, nullptr, "object"};
        else if constexpr (std::is_same_v<M, TemplateRef>) f = {FieldKind::Template, nullptr, "template"};
        else if constexpr (std::is_same_v<M, MaterialRef>) f = {FieldKind::Material, nullptr, "material"};
        else if constexpr (std::is_same_v<M, ClipRef>) f = {FieldKind::Sound, nullptr, "sound"};
        else if constexpr (detail::is_ref<M>::value) f = {FieldKind::Component, type_key<typename detail::is_ref<M>::target>(), "component"};
        else if constexpr (detail::is_vector<M>::value) {
            using E = typename detail::is_vector<M>::element;
            f.kind = FieldKind::List;
            f.type_name = "list";
            f.element = field_type_of<E>();
            f.list.size = [](const void* l) { return static_cast<const M*>(l)->size(); };
            f.list.resize = [](void* l, size_t n) { static_cast<M*>(l)->resize(n); };
            f.list.element = [](void* l, size_t i) -> void* { return &(*static_cast<M*>(l))[i]; };
        } else if constexpr (std::is_class_v<M>) {
            f = {FieldKind::Struct, nullptr, "record"};
            f.members = &StructFields<M>::members();
        } else {
            static_assert(sizeof(M) == 0, "unsupported field type");
        }
        return f;
    }();
    return &t;
}

class Registry {
public:
    // Registers class C under `name` and returns its table's builder. A name
    // already taken (by any class, this one included) throws std::logic_error
    // and leaves the registry as it was.
    template <class C>
    ClassBuilder<C> add(std::string name);

    const ComponentClass* find(std::string_view name) const;
    // A name literal is a name, not a class key.
    const ComponentClass* find(const char* name) const { return find(std::string_view(name)); }
    const ComponentClass* find(const void* key) const;
    template <class C> const ComponentClass* find() const { return find(type_key<C>()); }
    std::vector<const ComponentClass*> classes() const;

private:
    std::map<std::string, std::unique_ptr<ComponentClass>, std::less<>> by_name_;
    std::map<const void*, ComponentClass*> by_key_;
};

template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(ComponentClass& c) : c_(c) {}

    template <class M, class Base>
    ClassBuilder& field(std::string name, M Base::*member) {
        static_assert(std::is_base_of_v<Base, C>);
        c_.fields.push_back({std::move(name), field_type_of<M>(),
                             [member](void* p) -> void* { return &(static_cast<C*>(static_cast<Component*>(p))->*member); }});
        return *this;
    }
    template <class Base>
    ClassBuilder& method(std::string name, void (Base::*fn)()) {
        c_.methods.push_back({std::move(name), false, [fn](Component& c, int) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }
    template <class Base>
    ClassBuilder& method(std::string name, void (Base::*fn)(int)) {
        c_.methods.push_back({std::move(name), true, [fn](Component& c, int a) { (static_cast<C&>(c).*fn)(a); }});
        return *this;
    }

private:
    ComponentClass& c_;
};

template <class C>
ClassBuilder<C> Registry::add(std::string name) {
    static_assert(std::is_base_of_v<Component, C>);
    if (by_name_.count(name)) throw std::logic_error("Registry::add: the class name '" + name + "' is taken");
    auto cls = std::make_unique<ComponentClass>();
    cls->name = name;
    cls->key = type_key<C>();
    cls->create = [] { return std::make_unique<C>(); };
    cls->clone = [](const Component& c) -> std::unique_ptr<Component> { return std::make_unique<C>(static_cast<const C&>(c)); };
    cls->is_instance = [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
    // A hook counts when the class (or a base between it and Component)
    // overrides it; classes without per-frame work cost nothing per frame.
    uint8_t h = 0;
    if constexpr (!std::is_same_v<decltype(&C::on_frame), void (Component::*)()>) h |= kHookFrame;
    if constexpr (!std::is_same_v<decltype(&C::on_fixed_step), void (Component::*)()>) h |= kHookFixed;
    if constexpr (!std::is_same_v<decltype(&C::on_trigger_enter), void (Component::*)(ObjectRef)>) h |= kHookTrigger;
    if constexpr (!std::is_same_v<decltype(&C::on_first_frame), void (Component::*)()>) h |= kHookFirstFrame;
    cls->hooks = h;
    ComponentClass& ref = *cls;
    by_key_[ref.key] = &ref;
    by_name_[name] = std::move(cls);
    return ClassBuilder<C>(ref);
}

}  // namespace ss
