// The engine: owns the scene objects and components, runs the frame loop,
// the fixed steps, the routines and the scene switches.
//
// Frame order (Engine::frame):
//   1. input        the input source fills input(); systems' input()
//   2. first frame  on_first_frame of components that have not started yet
//   3. fixed steps  0..max_fixed_steps times: on_fixed_step of components,
//                   then each system's fixed_step (physics step, trigger enters)
//   4. per frame    on_frame of components
//   5. routines     resumes routines whose wait is over
//   6. animate      systems: tweens and animation controllers
//   7. late         systems: cameras
//   8. render       systems: drawing
//   9. end of frame delayed and deferred destroys, then a pending scene switch
// Components run in creation order within each phase; a phase walks only
// the components whose class has its hook.
//
// Everything runs on one thread. The engine is passed explicitly; the only
// process-wide state is the table that lets a Handle find its Engine.
#pragma once

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

#include <spdlog/spdlog.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ss {

enum class Phase { Input, FirstFrame, FixedStep, Frame, Routines, Animate, Late, Render, EndOfFrame };
const char* phase_name(Phase p);

// Engine-wide services (physics world, audio, renderer ...) plug in here and
// get called at their phases.
class System {
public:
    virtual ~System() = default;
    // After the input source filled input(), before any hook sees it (the
    // UI takes the pointer presses that land on its elements here).
    virtual void input(Engine&) {}
    virtual void fixed_step(Engine&, float /*dt*/) {}
    virtual void animate(Engine&, float /*dt*/) {}
    virtual void late(Engine&, float /*dt*/) {}
    virtual void render(Engine&) {}
    // An object is about to be destroyed (its components have had on_destroy).
    virtual void object_destroyed(Engine&, ObjectRef) {}
};

struct ObjectData {
    Handle self;
    std::string name;
    std::string tag;
    int layer = 0;
    bool active_self = true;
    bool active_h = true;      // active in hierarchy
    bool prototype = false;    // part of a template: no hooks, not found by searches
    bool destroy_pending = false;
    bool moved = false;        // listed for Engine::take_moved
    uint32_t placement_version = 0;  // bumped by every change of own placement, parent or layer
    vec3 lpos{0.0f};
    quat lrot = kIdentity;
    vec3 lscale{1.0f};
    Handle parent;
    std::vector<Handle> children;
    std::vector<std::unique_ptr<Component>> components;
};

struct SceneInfo {
    int index = -1;
    std::string name;
    std::string path;  // layout file
};

// Incremental preparation of a scene (reading and checking its layout).
class ScenePreparation {
public:
    virtual ~ScenePreparation() = default;
    // Does the next piece of work; returns the fraction done in 0..1 (1: ready).
    // Throws std::runtime_error with a message naming file and place on bad data.
    virtual float step() = 0;
    // Creates the scene's objects; called once, after step() returned 1.
    virtual void build(Engine&) = 0;
};

class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    virtual std::unique_ptr<ScenePreparation> prepare(Engine&, const SceneInfo&) = 0;
};

// Handle on an asynchronous scene load. progress() rises from 0 to 0.9 while
// the scene is prepared and stays at 0.9 until allow_activation is set; the
// switch then happens at the end of that frame and progress() becomes 1.
struct AsyncLoad {
    bool allow_activation = true;
    float progress() const { return progress_; }
    bool done() const { return done_; }
    bool failed() const { return failed_; }

private:
    friend class Engine;
    float progress_ = 0.0f;
    bool done_ = false;
    bool failed_ = false;
    SceneInfo scene;
    std::unique_ptr<ScenePreparation> prep;
};

struct EngineDef {
    uint64_t seed = 0x5EED;
    float fixed_frame = 0.0f;  // > 0: fixed-dt mode
};

class Engine {
public:
    explicit Engine(EngineDef def = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    uint32_t id() const { return id_; }
    Registry& registry() { return registry_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    InputState& input() { return input_; }
    Random& random() { return random_; }
    void set_input_source(InputSource* src) { input_source_ = src; }

    // --- objects ------------------------------------------------------------
    ObjectRef create_object(std::string name = "Object", ObjectRef parent = {});
    // A template root: an object outside the scene that only serves as a copy source.
    ObjectRef create_template(std::string name);
    TemplateRef as_template(ObjectRef root) const { return TemplateRef{root.handle()}; }
    void destroy(ObjectRef obj, float delay = 0.0f);
    void destroy(Component& c);  // the component alone, at the end of the frame
    ObjectData* find_object_data(Handle h);  // nullptr when stale
    Component* find_component_ptr(Handle h);  // nullptr when stale

    // Searches over the scene's active objects, in creation order.
    ObjectRef find(std::string_view name_or_path);
    ObjectRef find_with_tag(std::string_view tag);
    std::vector<ObjectRef> find_all_with_tag(std::string_view tag);
    template <class T> Ref<T> find_component();
    template <class T> std::vector<Ref<T>> find_components();
    std::vector<ObjectRef> roots();  // scene roots in creation order
    size_t object_count() const { return live_objects_; }

    // --- templates ----------------------------------------------------------
    // Copies the tree of `source` (template or live object) with its
    // components and field values. References that point inside the tree are
    // remapped to the copies; references outside it are kept.
    ObjectRef instantiate(TemplateRef source);                            // at its own placement, no parent
    ObjectRef instantiate(TemplateRef source, vec3 position, quat rotation);
    ObjectRef instantiate(TemplateRef source, ObjectRef parent);          // local placement kept under parent
    ObjectRef instantiate(ObjectRef source) { return instantiate(TemplateRef{source.handle()}); }
    // Copies the children of `container` as new scene roots in one copy, so
    // references between them are remapped too (how a scene is built).
    std::vector<ObjectRef> instantiate_children(TemplateRef container);
    // Makes a template root itself part of the scene, without a copy: its
    // objects become scene objects where they stand and their components are
    // created, as for a copy. The template is used up (for one built to be
    // placed once, such as a level a tool plans on). Returns the root; throws
    // std::invalid_argument when `t` is not a template root.
    ObjectRef place_template(TemplateRef t);

    // --- components ---------------------------------------------------------
    Component* add_component(ObjectRef obj, const ComponentClass& cls, std::unique_ptr<Component> c = nullptr);
    template <class T> T* add_component(ObjectRef obj, std::unique_ptr<T> c);
    // Calls a registered button method by name; false (with a log line) when unknown.
    bool invoke(Component& target, std::string_view method, std::optional<int> arg = std::nullopt);

    // --- routines -----------------------------------------------------------
    RoutineHandle start_routine(Component& owner, Routine r);
    void stop_routine(RoutineHandle h);
    void stop_routines(Component& owner);
    size_t routine_count() const;

    // --- frames -------------------------------------------------------------
    void frame(float raw_seconds);                // one whole frame
    void frames(int n, float seconds_each);       // several
    // Systems are not owned; they are no longer called once the engine's destructor runs.
    void add_system(System* s) { systems_.push_back(s); }
    void remove_system(System* s);
    // Called at the start of every phase (for tools and tests).
    std::function<void(Phase)> on_phase;
    // Called from physics: each component of `a` hears `b` entered, and the reverse.
    void dispatch_trigger_enter(ObjectRef a, ObjectRef b);

    // --- scenes -------------------------------------------------------------
    void set_scene_loader(SceneLoader* l) { loader_ = l; }
    void set_scene_list(std::vector<SceneInfo> list);
    // Reads {"scenes": [{"name": ..., "layout": ...}], "layers": [...]} ; throws on bad data.
    void load_scene_list(const std::string& path);
    const std::vector<SceneInfo>& scene_list() const { return scenes_; }
    const SceneInfo& active_scene() const { return active_; }
    // Whole-scene switch at the end of the frame; false (with an error line) when unknown.
    bool load_scene(int index);
    bool load_scene(std::string_view name);
    // Loads now (outside a frame), for start-up; throws on failure.
    void load_scene_now(std::string_view name);
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
    // Keeps a root object (and its children) across scene loads.
    void keep_across_loads(ObjectRef obj);
    // The last scene-load error message, empty when the last load succeeded.
    const std::string& scene_error() const { return scene_error_; }

    // --- layers -------------------------------------------------------------
    const std::string& layer_name(int layer) const;
    int layer_index(std::string_view name) const;  // -1 when unknown
    void set_layer_name(int layer, std::string name);
    LayerMask layer_mask(std::initializer_list<std::string_view> names) const;

    // --- placement changes ----------------------------------------------------
    // Fills `out` with the objects whose own placement (local position,
    // rotation or scale), parent or layer changed since the last call, each
    // once; their children moved with them. Listing starts with the first
    // call. For the one system that mirrors placements (the physics world).
    void take_moved(std::vector<Handle>& out);

    // --- services -----------------------------------------------------------
    template <class S> S* service() const;
    template <class S> void set_service(S* s) { services_[std::type_index(typeid(S))] = s; }
    // Per-engine state of a module, created on first use and destroyed with
    // the engine (after its objects).
    template <class S> S& module_state();

    // --- the catch boundary -------------------------------------------------
    // Runs f; a MissingReference (or any other std::exception) ends f only and
    // is logged as one line "<class>.<hook>: <what>".
    template <class F> bool guard(const char* who, const char* hook, F&& f) noexcept;
    uint64_t errors_caught() const { return errors_caught_; }
    const std::string& last_error() const { return last_error_; }

private:
    friend class ObjectRef;
    struct ObjectSlot { uint32_t generation = 1; std::unique_ptr<ObjectData> data; };
    struct ComponentSlot { uint32_t generation = 1; Component* ptr = nullptr; };
    struct RoutineEntry {
        uint64_t id = 0;
        Routine::handle_type h;
        Component* owner = nullptr;
        Handle owner_obj;
        double wake_at = 0.0;
        uint64_t frame_suspended = 0;
        bool finished = false;
        bool stop_requested = false;
    };
    struct PendingDestroy { Handle obj; double at; };

    ObjectData& data_or_throw(Handle h);
    Handle new_object_slot(std::unique_ptr<ObjectData> d);
    void attach(ObjectData& d, std::unique_ptr<Component> c, const ComponentClass& cls);
    void run_create(Component& c);
    void set_active(ObjectData& d, bool on);
    void refresh_active(ObjectData& d, bool parent_active);
    void on_became_active(ObjectData& d);
    void on_became_inactive(ObjectData& d);
    void set_parent(ObjectData& d, ObjectData* parent, bool keep_world);
    void note_moved(ObjectData& d);
    // parent_going: the parent is being destroyed too, so its child list is left alone.
    void destroy_now(Handle obj, bool parent_going = false);
    void free_component(Component& c);
    void end_of_frame();
    void switch_scene(std::unique_ptr<ScenePreparation> prep, const SceneInfo& info);
    void unload_scene();
    ObjectRef copy_tree(Handle source, ObjectData* parent, const vec3* pos, const quat* rot,
                        std::vector<ObjectRef>* unwrap_roots = nullptr);
    std::optional<SceneInfo> scene_by_index(int index) const;
    std::optional<SceneInfo> scene_by_name(std::string_view name) const;
    void run_routines();
    void resume(RoutineEntry& r);
    void log_caught(const char* who, const char* hook, const char* kind, const char* what) noexcept;
    template <class Fn> void each_component(uint8_t hook, Fn&& fn);
    void enlist(Component* c);  // into components_ and the hook lists
    void compact_components();

    uint32_t id_;
    Registry registry_;
    Time time_;
    InputState input_;
    Random random_;
    InputSource* input_source_ = nullptr;

    std::vector<ObjectSlot> objects_;
    std::vector<uint32_t> free_objects_;
    std::vector<ComponentSlot> component_slots_;
    std::vector<uint32_t> free_components_;
    std::vector<Component*> components_;  // live, creation order
    // Those of components_ whose class has on_fixed_step / on_frame, in the
    // same order: the frame walks only them.
    std::vector<Component*> fixed_components_, frame_components_;
    std::vector<Component*> unstarted_;   // waiting for their first frame
    std::vector<std::unique_ptr<Component>> graveyard_;  // freed at the end of the frame
    bool components_dirty_ = false;
    std::vector<Handle> creation_order_;  // object creation order, for searches
    bool creation_dirty_ = false;
    size_t live_objects_ = 0;
    uint64_t next_order_ = 1;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    uint64_t next_routine_id_ = 1;
    RoutineEntry* running_routine_ = nullptr;

    std::vector<Handle> pending_destroy_;
    std::vector<Component*> pending_component_destroy_;
    std::vector<PendingDestroy> delayed_destroy_;
    std::vector<System*> systems_;

    SceneLoader* loader_ = nullptr;
    std::vector<SceneInfo> scenes_;
    SceneInfo active_;
    std::optional<SceneInfo> pending_scene_;
    std::vector<std::shared_ptr<AsyncLoad>> async_loads_;
    std::vector<Handle> kept_;
    std::string scene_error_;
    std::string layer_names_[32];
    std::vector<Handle> moved_;
    bool track_moves_ = false;

    std::unordered_map<std::type_index, void*> services_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> module_states_;
    uint64_t errors_caught_ = 0;
    std::string last_error_;
};

// ---- inline and template parts ---------------------------------------------

namespace detail {
std::string demangle(const char* mangled);
Engine* find_engine(uint32_t id);
}  // namespace detail

template <class T>
const char* Ref<T>::type_label() {
    static const std::string label = detail::demangle(typeid(T).name());
    return label.c_str();
}

template <class F>
bool Engine::guard(const char* who, const char* hook, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const MissingReference& e) {
        log_caught(who, hook, "missing reference", e.what());
    } catch (const std::exception& e) {
        log_caught(who, hook, "error", e.what());
    } catch (...) {
        log_caught(who, hook, "error", "unknown exception");
    }
    return false;
}

template <class S>
S* Engine::service() const {
    auto it = services_.find(std::type_index(typeid(S)));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second);
}

template <class S>
S& Engine::module_state() {
    auto& slot = module_states_[std::type_index(typeid(S))];
    if (!slot) slot = std::make_shared<S>();
    return *static_cast<S*>(slot.get());
}

template <class T>
T* Engine::add_component(ObjectRef obj, std::unique_ptr<T> c) {
    const ComponentClass* cls = registry_.find<T>();
    if (!cls) {
        registry_.add<T>(detail::demangle(typeid(T).name()));
        cls = registry_.find<T>();
    }
    T* raw = c.get();
    add_component(obj, *cls, std::move(c));
    return raw;
}

template <class T>
Ref<T> Engine::find_component() {
    for (Component* c : components_)
        if (c->alive() && !c->destroy_pending_ && c->owner_data_->active_h && !c->owner_data_->prototype)
            if (auto* t = dynamic_cast<T*>(c)) return Ref<T>(t);
    return {};
}

template <class T>
std::vector<Ref<T>> Engine::find_components() {
    std::vector<Ref<T>> out;
    for (Component* c : components_)
        if (c->alive() && !c->destroy_pending_ && c->owner_data_->active_h && !c->owner_data_->prototype)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(Ref<T>(t));
    return out;
}

template <class T>
Ref<T> ObjectRef::get() const {
    for (auto& c : data().components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return Ref<T>(t);
    return {};
}

template <class T>
Ref<T> ObjectRef::get_in_children() const {
    if (auto r = get<T>(); !r.empty()) return r;
    for (int i = 0, n = child_count(); i < n; ++i)
        if (auto r = child(i).get_in_children<T>(); !r.empty()) return r;
    return {};
}

template <class T>
std::vector<Ref<T>> ObjectRef::get_all() const {
    std::vector<Ref<T>> out;
    for (auto& c : data().components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(Ref<T>(t));
    return out;
}

template <class T, class... A>
Ref<T> ObjectRef::add(A&&... args) const {
    return Ref<T>(engine().add_component<T>(*this, std::make_unique<T>(std::forward<A>(args)...)));
}

}  // namespace ss
