// Scene objects, components and typed references.
//
// ObjectRef names a scene object through a generational Handle; every method
// resolves the handle first and throws MissingReference when the object is
// gone. Ref<T> does the same for a component of class T. Both are small
// values that can be stored in component fields, copied, compared and
// remapped when a template is copied; neither owns anything.
//
// Component is the base class of every behaviour. The engine owns components
// (through their object) and calls their hooks inside its catch boundary:
//   on_create        when the component's object is created in the scene
//                    (for an inactive object: when it first becomes active)
//   on_first_frame   at the start of the first frame it is active and enabled
//   on_frame         every frame while active and enabled
//   on_fixed_step    every fixed step while active and enabled
//   on_trigger_enter when the physics world reports a new trigger overlap
//   on_destroy       when the object or component is destroyed
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ss {

class Engine;
class Component;
struct ObjectData;
struct ComponentClass;
template <class T> class Ref;

// 32 physics/render layers, named by the project's scene list.
struct LayerMask {
    uint32_t bits = 0;
    bool has(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

enum class Space { Self, World };

class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(Handle h) : h_(h) {}

    Handle handle() const { return h_; }
    bool empty() const { return h_.empty(); }
    // True while the object exists (not yet destroyed). Never throws.
    bool alive() const;
    explicit operator bool() const { return alive(); }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.h_ == b.h_; }

    Engine& engine() const;

    const std::string& name() const;
    void set_name(std::string n) const;
    const std::string& tag() const;
    void set_tag(std::string t) const;
    int layer() const;                 // 0..31
    void set_layer(int layer) const;

    bool active_self() const;
    bool active_in_hierarchy() const;
    void set_active(bool on) const;

    // Transform. World values compose the parents' transforms.
    vec3 position() const;
    void set_position(vec3 p) const;
    vec3 local_position() const;
    void set_local_position(vec3 p) const;
    quat rotation() const;
    void set_rotation(quat q) const;
    quat local_rotation() const;
    void set_local_rotation(quat q) const;
    vec3 euler_angles() const;              // world rotation as Euler degrees
    void set_euler_angles(vec3 deg) const;
    vec3 local_euler_angles() const;
    void set_local_euler_angles(vec3 deg) const;
    float yaw() const { return euler_angles().y; }  // degrees about +y
    vec3 local_scale() const;
    void set_local_scale(vec3 s) const;
    vec3 lossy_scale() const;               // product of the scales up the tree
    mat4 world_matrix() const;
    vec3 forward() const;  // own +z in world space
    vec3 right() const;    // own +x
    vec3 up() const;       // own +y
    // Moves by `delta`, measured along the object's own axes (Self) or the world's.
    void translate(vec3 delta, Space space = Space::Self) const;

    // Hierarchy. Children keep their order; set_parent appends.
    ObjectRef parent() const;
    void set_parent(ObjectRef parent, bool keep_world = true) const;
    int child_count() const;
    ObjectRef child(int index) const;        // throws MissingReference when out of range
    ObjectRef find_child(std::string_view name_or_path) const;  // "a/b"; empty ref if absent
    ObjectRef root() const;

    // Components on this object.
    template <class T> Ref<T> get() const;           // first T; empty Ref if none
    template <class T> Ref<T> get_in_children() const;  // self first, then depth-first
    template <class T> std::vector<Ref<T>> get_all() const;
    template <class T, class... A> Ref<T> add(A&&... args) const;
    Component* add(const ComponentClass& cls) const;  // by class, default fields
    std::vector<Component*> components() const;

    // Destroys the object and its children at the end of this frame, or once
    // `delay` seconds of scaled time have passed.
    void destroy(float delay = 0.0f) const;

private:
    ObjectData& data() const;
    Handle h_;
};

class Component {
public:
    Component() = default;
    // Copying keeps the fields of the derived class; the identity (object,
    // handle, lifecycle) belongs to the engine and is never copied.
    Component(const Component& o) : enabled(o.enabled) {}
    Component& operator=(const Component& o) { enabled = o.enabled; return *this; }
    virtual ~Component() = default;

    bool enabled = true;

    ObjectRef object() const { return ObjectRef(owner_); }
    Handle handle() const { return self_; }
    Engine& engine() const;
    const ComponentClass& component_class() const { return *class_; }
    const char* class_name() const;
    bool alive() const { return alive_; }
    // True once the engine has run this component's first frame (on_first_frame).
    bool started() const { return started_; }
    bool is_active_and_enabled() const;

    // Shorthands on the own object.
    template <class T> Ref<T> get() const { return object().template get<T>(); }

    virtual void on_create() {}
    virtual void on_first_frame() {}
    virtual void on_frame() {}
    virtual void on_fixed_step() {}
    virtual void on_trigger_enter(ObjectRef /*other*/) {}
    virtual void on_destroy() {}

private:
    friend class Engine;
    friend class ObjectRef;
    Engine* engine_ = nullptr;
    ObjectData* owner_data_ = nullptr;
    const ComponentClass* class_ = nullptr;
    Handle self_{};
    Handle owner_{};
    bool alive_ = false;
    bool created_ = false;
    bool started_ = false;
    bool destroy_pending_ = false;
    uint64_t order_ = 0;  // creation order, for stable hook order
};

namespace detail {
// Resolves a component handle; nullptr when empty or stale. Never throws.
Component* find_component(Handle h);
[[noreturn]] void throw_missing(const char* what_kind, const char* detail_text);
}  // namespace detail

// A typed reference to a component. Dereferencing an empty or stale Ref
// throws MissingReference; alive() tests without throwing.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* c) : h_(c ? static_cast<const Component*>(c)->handle() : Handle{}) {}  // NOLINT: implicit on purpose
    static Ref from_handle(Handle h) { Ref r; r.h_ = h; return r; }

    T* get() const {
        Component* c = detail::find_component(h_);
        if (!c) detail::throw_missing(h_.empty() ? "empty reference to" : "destroyed", type_label());
        return static_cast<T*>(c);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool alive() const { return detail::find_component(h_) != nullptr; }
    explicit operator bool() const { return alive(); }
    bool empty() const { return h_.empty(); }
    Handle handle() const { return h_; }
    ObjectRef object() const { return get()->object(); }
    template <class U> friend bool operator==(const Ref& a, const Ref<U>& b) { return a.h_ == b.handle(); }

private:
    static const char* type_label();
    Handle h_;
};

// Object to copy from: a template loaded from a layout, or any live object.
struct TemplateRef {
    Handle root;
    bool empty() const { return root.empty(); }
    ObjectRef object() const { return ObjectRef(root); }
    friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

// Materials and audio clips are assets named in the layouts; they are looked
// up by name in the engine's material library and the audio clip bank.
struct MaterialRef {
    std::string name;
    friend bool operator==(const MaterialRef&, const MaterialRef&) = default;
};
struct ClipRef {
    std::string name;
    friend bool operator==(const ClipRef&, const ClipRef&) = default;
};

// Vector element access that throws MissingReference instead of reading past the end.
template <class V>
auto& at(V& list, long long index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        detail::throw_missing("list entry", (std::to_string(index) + " of " + std::to_string(list.size())).c_str());
    return list[static_cast<size_t>(index)];
}

}  // namespace ss
