/*
 * Keeps a world of objects and components and steps it frame by frame. Handles pair a slot index
 * with a generation and an engine id, so a handle to something destroyed finds nothing even after
 * its slot is reused. frame() runs input, first-frame hooks, fixed steps, frame hooks, routines
 * and the systems' phases, then end_of_frame carries out the queued destroys and scene switches.
 * Destroying is deferred because the walks hold raw pointers; dead components wait in graveyard_
 * until compact_components has removed them from those lists.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cxxabi.h>
#include <unordered_map>

namespace ss {

// ---- the process-wide table of engines ----------------------------------------

namespace {
// The table only grows: a destroyed engine leaves a null entry and its id is not given out again,
// so old handles cannot reach a newer engine.
std::vector<Engine*>& engines() {
    static std::vector<Engine*> table{nullptr};  // id 0 is "no engine"
    return table;
}
}  // namespace

namespace detail {

Engine* find_engine(uint32_t id) {
    auto& t = engines();
    return id < t.size() ? t[id] : nullptr;
}

// Resolves a handle with no engine at hand: first the engine by id, then the slot in it. Gives
// null if either is gone.
Component* find_component(Handle h) {
    if (h.empty()) return nullptr;
    Engine* e = find_engine(h.world);
    return e ? e->find_component_ptr(h) : nullptr;
}

void throw_missing(const char* kind, const char* text) {
    throw MissingReference(std::string(kind) + " " + text);
}

// __cxa_demangle returns a malloc'd buffer that must be freed here; on failure it is null, which
// free() accepts, and the raw name is used. Names with '<' keep their namespaces, since the last
// "::" may lie inside a template argument.
std::string demangle(const char* mangled) {
    int status = 0;
    char* s = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && s) ? s : mangled;
    std::free(s);
    // Drop namespaces: "game::GameManager" reads "GameManager".
    if (auto p = out.rfind("::"); p != std::string::npos && out.find('<') == std::string::npos) out = out.substr(p + 2);
    return out;
}

}  // namespace detail

const char* phase_name(Phase p) {
    switch (p) {
    case Phase::Input: return "input";
    case Phase::FirstFrame: return "first-frame";
    case Phase::FixedStep: return "fixed-step";
    case Phase::Frame: return "frame";
    case Phase::Routines: return "routines";
    case Phase::Animate: return "animate";
    case Phase::Late: return "late";
    case Phase::Render: return "render";
    case Phase::EndOfFrame: return "end-of-frame";
    }
    return "?";
}


// Takes the next free id, 1 for the first engine. The table stores this address, so the engine
// must stay where it was built.
Engine::Engine(EngineDef def) : random_(def.seed) {
    id_ = static_cast<uint32_t>(engines().size());
    engines().push_back(this);
    time_.fixed_frame = def.fixed_frame;
    layer_names_[0] = "Default";
}

Engine::~Engine() {
    // Tear down every object so components see on_destroy and routines end.
    // Systems are owned elsewhere and may be gone already: they are not called.
    systems_.clear();
    // Routines end first, while the objects they may refer to still exist. Clearing the handle
    // guards against destroying the coroutine twice.
    for (auto& r : routines_) if (r->h) { r->h.destroy(); r->h = {}; }
    routines_.clear();
    // Starts only from roots, as destroy_now takes the children along. The size is read again each
    // turn because an on_destroy may create objects and grow the table.
    for (size_t i = 0; i < objects_.size(); ++i) {
        ObjectSlot& s = objects_[i];
        if (s.data && s.data->parent.empty()) destroy_now(s.data->self);
    }
    graveyard_.clear();
    module_states_.clear();
    // Done last, so handles still resolve in the on_destroy hooks and component destructors that
    // run above.
    engines()[id_] = nullptr;
}

// ---- objects ------------------------------------------------------------------

ObjectData* Engine::find_object_data(Handle h) {
    // A handle from another engine may carry an index and generation that also exist here, so the
    // engine id has to be compared too.
    if (h.empty() || h.world != id_ || h.index >= objects_.size()) return nullptr;
    ObjectSlot& s = objects_[h.index];
    return s.generation == h.generation ? s.data.get() : nullptr;
}

Component* Engine::find_component_ptr(Handle h) {
    if (h.world != id_ || h.index >= component_slots_.size()) return nullptr;
    const ComponentSlot& s = component_slots_[h.index];
    return s.generation == h.generation ? s.ptr : nullptr;
}

// The reference stays good while the object lives, even if objects_ grows, because the slots hold
// the data by unique_ptr.
ObjectData& Engine::data_or_throw(Handle h) {
    ObjectData* d = find_object_data(h);
    if (!d) throw MissingReference(h.empty() ? "empty object reference" : "object was destroyed");
    return *d;
}

// Takes over the data and stores it in the slot freed last, or in a new one.
Handle Engine::new_object_slot(std::unique_ptr<ObjectData> d) {
    uint32_t index;
    if (!free_objects_.empty()) {
        index = free_objects_.back();
        free_objects_.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    ObjectSlot& s = objects_[index];
    // The generation was raised when the slot was freed, so a new tenant gets a new handle: slot 5
    // freed at generation 3 comes back as generation 4, and old handles stop matching.
    Handle h{index, s.generation, id_};
    d->self = h;
    s.data = std::move(d);
    creation_order_.push_back(h);
    ++live_objects_;
    return h;
}

ObjectRef Engine::create_object(std::string name, ObjectRef parent) {
    auto d = std::make_unique<ObjectData>();
    d->name = std::move(name);
    // The parent is looked up before a slot is taken, so a dead parent throws without leaving a
    // half-made object behind.
    ObjectData* p = parent.empty() ? nullptr : &data_or_throw(parent.handle());
    Handle h = new_object_slot(std::move(d));
    ObjectData& od = *objects_[h.index].data;
    if (p) {
        // A child takes on its parent's template flag and active state, so anything built under a
        // template is itself a template.
        od.parent = p->self;
        od.prototype = p->prototype;
        od.active_h = p->active_h;
        p->children.push_back(h);
    }
    return ObjectRef(h);
}

// The flag is set before any component can be added, so attach() keeps those out of the update
// lists and add_component runs no on_create.
ObjectRef Engine::create_template(std::string name) {
    ObjectRef r = create_object(std::move(name));
    ObjectData& d = data_or_throw(r.handle());
    d.prototype = true;
    return r;
}

// A plain name matches at any depth, while a path must start at a root. Creation order decides
// between equal names, and templates and inactive objects are skipped.
ObjectRef Engine::find(std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Handle h : creation_order_) {
        ObjectData* d = find_object_data(h);
        if (!d || d->prototype || !d->active_h || d->name != first) continue;
        if (slash == std::string_view::npos) return ObjectRef(h);
        if (!d->parent.empty()) continue;  // paths start at a root
        ObjectRef c = ObjectRef(h).find_child(path.substr(slash + 1));
        // If this root lacks the rest of the path, the search goes on, as a later root may share
        // its name.
        if (!c.empty()) return c;
    }
    return {};
}

ObjectRef Engine::find_with_tag(std::string_view tag) {
    for (Handle h : creation_order_) {
        ObjectData* d = find_object_data(h);
        if (d && !d->prototype && d->active_h && d->tag == tag) return ObjectRef(h);
    }
    return {};
}

std::vector<ObjectRef> Engine::find_all_with_tag(std::string_view tag) {
    std::vector<ObjectRef> out;
    for (Handle h : creation_order_) {
        ObjectData* d = find_object_data(h);
        if (d && !d->prototype && d->active_h && d->tag == tag) out.emplace_back(h);
    }
    return out;
}

// Unlike the searches by name and tag, this also returns inactive objects; templates are left out.
std::vector<ObjectRef> Engine::roots() {
    std::vector<ObjectRef> out;
    for (Handle h : creation_order_) {
        ObjectData* d = find_object_data(h);
        if (d && !d->prototype && d->parent.empty()) out.emplace_back(h);
    }
    return out;
}

void Engine::destroy(ObjectRef obj, float delay) {
    ObjectData* d = find_object_data(obj.handle());
    if (!d) return;  // destroying what is gone is a no-op
    // A delayed request does not mark the object, so an immediate destroy can still come first;
    // the late entry then finds nothing and does no harm.
    if (delay > 0.0f) {
        delayed_destroy_.push_back({obj.handle(), time_.time + delay});
        return;
    }
    // The flag keeps an object from being queued twice. The object itself stays usable until
    // end_of_frame.
    if (d->destroy_pending) return;
    d->destroy_pending = true;
    pending_destroy_.push_back(obj.handle());
}

// Queues a raw pointer. It stays valid even if the owner is destroyed first, because graveyard_ is
// emptied only after both queues are done.
void Engine::destroy(Component& c) {
    if (!c.alive_ || c.destroy_pending_) return;
    c.destroy_pending_ = true;
    pending_component_destroy_.push_back(&c);
}

// An object can be switched on and still be inactive because of an ancestor: active_self is its
// own switch, active_h the result down the tree.
void Engine::set_active(ObjectData& d, bool on) {
    if (d.active_self == on) return;
    d.active_self = on;
    bool parent_active = true;
    if (ObjectData* p = find_object_data(d.parent)) parent_active = p->active_h;
    refresh_active(d, parent_active);
}

void Engine::refresh_active(ObjectData& d, bool parent_active) {
    const bool now = parent_active && d.active_self;
    if (now != d.active_h) {
        // Set before the hooks run, so code called from on_create sees the new state.
        d.active_h = now;
        if (now) on_became_active(d); else on_became_inactive(d);
    }
    // Looped by index and looked up again each time, because a hook may add children and move the
    // vector's storage. Passing d.active_h rather than `now` respects a change a hook has made.
    for (size_t i = 0; i < d.children.size(); ++i)
        if (ObjectData* c = find_object_data(d.children[i])) refresh_active(*c, d.active_h);
}

// Runs the on_create that was held back for components added while the object was inactive.
// Components already created are passed over, so switching off and on does not repeat it.
void Engine::on_became_active(ObjectData& d) {
    if (d.prototype) return;
    for (size_t i = 0; i < d.components.size(); ++i) {
        Component& c = *d.components[i];
        if (c.alive_ && !c.created_) run_create(c);
    }
}

// Turning an object off ends its routines for good; turning it on again does not start them here.
void Engine::on_became_inactive(ObjectData& d) {
    for (auto& c : d.components) stop_routines(*c);
}

void Engine::set_parent(ObjectData& d, ObjectData* p, bool keep_world) {
    // Walks up from the new parent and throws before anything has changed. This also catches
    // making an object its own parent; a cycle would make the recursive walks endless.
    for (ObjectData* a = p; a; a = find_object_data(a->parent))
        if (a == &d) throw std::invalid_argument("set_parent: '" + d.name + "' cannot become a child of its own descendant");
    note_moved(d);
    ObjectRef self(d.self);
    // The world placement must be read before relinking, since afterwards it is computed through
    // the new parent.
    const vec3 wp = self.position();
    const quat wr = self.rotation();
    const vec3 ws = self.lossy_scale();
    if (ObjectData* old = find_object_data(d.parent)) std::erase(old->children, d.self);
    d.parent = p ? p->self : Handle{};
    if (p) p->children.push_back(d.self);
    if (keep_world) {
        self.set_position(wp);
        self.set_rotation(wr);
        // Dividing by the parent's scale restores the world scale: 2 under a parent of 4 becomes a
        // local 0.5. An axis where the parent's scale is 0 keeps the world value instead of
        // dividing by zero.
        const vec3 ps = p ? ObjectRef(p->self).lossy_scale() : vec3(1.0f);
        d.lscale = vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    // The new parent may be inactive where the old one was not, or the reverse, so hooks can run
    // from inside this call.
    refresh_active(d, p ? p->active_h : true);
}

// ---- components ---------------------------------------------------------------

void Engine::attach(ObjectData& d, std::unique_ptr<Component> c, const ComponentClass& cls) {
    uint32_t index;
    if (!free_components_.empty()) {
        index = free_components_.back();
        free_components_.pop_back();
    } else {
        index = static_cast<uint32_t>(component_slots_.size());
        component_slots_.emplace_back();
    }
    ComponentSlot& s = component_slots_[index];
    s.ptr = c.get();
    c->engine_ = this;
    c->owner_data_ = &d;
    // Only the address is kept, so the class description must outlive the component.
    c->class_ = &cls;
    c->self_ = Handle{index, s.generation, id_};
    c->owner_ = d.self;
    c->alive_ = true;
    c->order_ = next_order_++;
    // Template components get a slot and a handle but join no update list, so frame() does not
    // call their hooks.
    if (!d.prototype) {
        enlist(c.get());
        unstarted_.push_back(c.get());
    }
    d.components.push_back(std::move(c));
}

// `c` may be null, and the class then makes the instance. On an inactive object on_create waits
// until the object first becomes active.
Component* Engine::add_component(ObjectRef obj, const ComponentClass& cls, std::unique_ptr<Component> c) {
    ObjectData& d = data_or_throw(obj.handle());
    if (!c) c = cls.create();
    Component* raw = c.get();
    attach(d, std::move(c), cls);
    if (!d.prototype && d.active_h) run_create(*raw);
    return raw;
}

void Engine::run_create(Component& c) {
    // Set before the hook, so an on_create that switches its own object off and on does not run a
    // second time.
    c.created_ = true;
    guard(c.class_name(), "on_create", [&] { c.on_create(); });
}

// Ends the component's handle and routines but does not delete it: the caller moves the pointer to
// graveyard_, because the update lists still hold it until compact_components.
void Engine::free_component(Component& c) {
    stop_routines(c);
    ComponentSlot& s = component_slots_[c.self_.index];
    s.ptr = nullptr;
    // A counter that wraps skips 0, so a reused slot does not carry generation 0.
    if (++s.generation == 0) s.generation = 1;
    free_components_.push_back(c.self_.index);
    c.alive_ = false;
    components_dirty_ = true;
}

bool Engine::invoke(Component& target, std::string_view method, std::optional<int> arg) {
    const MethodInfo* m = target.class_ ? target.class_->method(method) : nullptr;
    if (!m) {
        spdlog::error("invoke: {} has no button method '{}'", target.class_name(), method);
        return false;
    }
    // A string_view need not end in a null character, so the name is copied to give guard() a C
    // string.
    std::string hook(method);
    return guard(target.class_name(), hook.c_str(), [&] { m->call(target, arg.value_or(0)); });
}

// Being noexcept, it must also swallow failures of its own, such as a string that cannot be
// allocated. The count goes up first, so it is right even then.
void Engine::log_caught(const char* who, const char* hook, const char* kind, const char* what) noexcept {
    try {
        ++errors_caught_;
        last_error_ = std::string(who) + "." + hook + ": " + kind + ": " + what;
        spdlog::error("{}", last_error_);
    } catch (...) {
    }
}

// ---- the frame ----------------------------------------------------------------

void Engine::enlist(Component* c) {
    // The class's hook bits sort components into lists, so the walks need not visit those without
    // the hook.
    components_.push_back(c);
    if (c->class_->hooks & kHookFixed) fixed_components_.push_back(c);
    if (c->class_->hooks & kHookFrame) frame_components_.push_back(c);
}

template <class Fn>
void Engine::each_component(uint8_t hook, Fn&& fn) {
    // Components made during the walk join at the end and wait for the next one.
    const std::vector<Component*>& list = hook == kHookFixed ? fixed_components_ : frame_components_;
    // The list may be reallocated during the walk, which is why it is indexed. Nothing is removed
    // until compact_components, so the first n entries stay in place.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // alive_ must be tested before the next line: the owner of a freed component may be gone,
        // and owner_data_ would then point nowhere.
        if (!c->alive_ || !c->started_) continue;
        if (!c->enabled || !c->owner_data_->active_h) continue;
        fn(*c);
    }
}

void Engine::frame(float raw_seconds) {
    auto phase = [&](Phase p) { if (on_phase) on_phase(p); };
    // The number of fixed steps due this frame; with 0 the fixed-step loop is skipped.
    const int steps = time_.begin_frame(raw_seconds);

    phase(Phase::Input);
    if (input_source_) input_source_->poll(time_.frame, input_);
    else begin_input_frame(input_);
    for (System* sys : systems_) sys->input(*this);

    phase(Phase::FirstFrame);
    {
        std::vector<Component*> list;
        // Taking the list away first means components added by these hooks land in a fresh
        // unstarted_ and start next frame.
        list.swap(unstarted_);
        for (Component* c : list) {
            if (!c->alive_ || c->started_) continue;
            // Not ready yet, so it is queued again and tried each frame until it is enabled,
            // active and created.
            if (!c->enabled || !c->owner_data_->active_h || !c->created_) { unstarted_.push_back(c); continue; }
            c->started_ = true;
            if (c->class_->hooks & kHookFirstFrame) guard(c->class_name(), "on_first_frame", [&] { c->on_first_frame(); });
        }
    }

    for (int s = 0; s < steps; ++s) {
        phase(Phase::FixedStep);
        const float frame_delta = time_.delta;
        time_.in_fixed_step = true;
        // During a step `delta` equals the fixed step, so components can read the same field in
        // both hooks. The frame's own value is put back after each step, before on_frame reads it.
        time_.delta = time_.fixed_delta;
        each_component(kHookFixed, [&](Component& c) { guard(c.class_name(), "on_fixed_step", [&] { c.on_fixed_step(); }); });
        for (System* sys : systems_) sys->fixed_step(*this, time_.fixed_delta);
        // Moves on after the hooks and systems have run, so they see the time at which the step
        // begins.
        time_.fixed_time += time_.fixed_delta;
        time_.in_fixed_step = false;
        time_.delta = frame_delta;
    }

    phase(Phase::Frame);
    each_component(kHookFrame, [&](Component& c) { guard(c.class_name(), "on_frame", [&] { c.on_frame(); }); });

    phase(Phase::Routines);
    run_routines();

    phase(Phase::Animate);
    for (System* sys : systems_) sys->animate(*this, time_.delta);
    phase(Phase::Late);
    for (System* sys : systems_) sys->late(*this, time_.delta);
    phase(Phase::Render);
    for (System* sys : systems_) sys->render(*this);

    phase(Phase::EndOfFrame);
    end_of_frame();
}

void Engine::frames(int n, float seconds_each) {
    for (int i = 0; i < n; ++i) frame(seconds_each);
}

// Must not be called from a system's own phase call, since frame() is then walking systems_ with
// iterators.
void Engine::remove_system(System* s) { std::erase(systems_, s); }

void Engine::dispatch_trigger_enter(ObjectRef a, ObjectRef b) {
    auto deliver = [&](ObjectRef to, ObjectRef other) {
        ObjectData* d = find_object_data(to.handle());
        if (!d || !d->active_h || d->prototype) return;
        // Copied first because a handler may add components and move the vector's storage; alive_
        // is tested again before each call in case an earlier handler ended one.
        std::vector<Component*> list;
        for (auto& c : d->components)
            if (c->alive_ && (c->class_->hooks & kHookTrigger)) list.push_back(c.get());
        for (Component* c : list)
            if (c->alive_) guard(c->class_name(), "on_trigger_enter", [&] { c->on_trigger_enter(other); });
    };
    deliver(a, b);
    deliver(b, a);
}

// Children go first, then the on_destroy hooks, then word to the systems, and only then is the
// slot released, so hooks and systems can still use the handle. Passing parent_going = true leaves
// the parent's child list alone.
void Engine::destroy_now(Handle h, bool parent_going) {
    ObjectData* d = find_object_data(h);
    if (!d) return;
    // A copy, because a child's hooks may change this list while it is walked.
    const std::vector<Handle> kids = d->children;
    for (Handle k : kids) destroy_now(k, true);
    d = find_object_data(h);  // children may have touched the table
    if (!d) return;
    for (size_t i = 0; i < d->components.size(); ++i) {
        Component& c = *d->components[i];
        if (!c.alive_) continue;
        stop_routines(c);
        // Pairs with on_create: a component whose object was never active has not been created and
        // gets no on_destroy.
        if (c.created_) guard(c.class_name(), "on_destroy", [&] { c.on_destroy(); });
    }
    for (System* sys : systems_) sys->object_destroyed(*this, ObjectRef(h));
    d = find_object_data(h);
    if (!d) return;
    // Erasing from a parent that goes too would make a wide tree quadratic.
    if (!parent_going)
        if (ObjectData* p = find_object_data(d->parent)) std::erase(p->children, h);
    for (auto& c : d->components) {
        if (c->alive_) free_component(*c);
        // Kept alive rather than deleted, as the update lists and callers further up the stack may
        // still hold the raw pointer.
        graveyard_.push_back(std::move(c));
    }
    ObjectSlot& s = objects_[h.index];
    if (++s.generation == 0) s.generation = 1;
    s.data.reset();
    free_objects_.push_back(h.index);
    --live_objects_;
    creation_dirty_ = true;
}

void Engine::compact_components() {
    if (components_dirty_) {
        auto dead = [](Component* c) { return !c->alive_; };
        // The lists must be swept before graveyard_ is cleared: the test reads alive_ from the
        // components themselves, which clearing deletes.
        std::erase_if(components_, dead);
        std::erase_if(fixed_components_, dead);
        std::erase_if(frame_components_, dead);
        std::erase_if(unstarted_, [](Component* c) { return !c->alive_; });
        components_dirty_ = false;
    }
    graveyard_.clear();
    if (creation_dirty_) {
        std::erase_if(creation_order_, [&](Handle h) { return find_object_data(h) == nullptr; });
        creation_dirty_ = false;
    }
}

void Engine::end_of_frame() {
    // Delayed destroys that are due join the deferred ones.
    for (size_t i = 0; i < delayed_destroy_.size();) {
        // The small tolerance lets an object go in the frame where it is due even if rounding
        // leaves the time a hair short.
        if (delayed_destroy_[i].at <= time_.time + 1e-6) {
            destroy(ObjectRef(delayed_destroy_[i].obj));
            delayed_destroy_.erase(delayed_destroy_.begin() + long(i));
        } else {
            ++i;
        }
    }
    // Destroys requested while destroying run in the same pass.
    while (!pending_component_destroy_.empty() || !pending_destroy_.empty()) {
        // The queue is moved out first, so requests made by on_destroy hooks gather in the emptied
        // one and are handled by the next turn of the loop.
        auto comps = std::move(pending_component_destroy_);
        pending_component_destroy_.clear();
        for (Component* c : comps) {
            // An earlier turn may have freed this component along with its object.
            if (!c->alive_) continue;
            if (c->created_) guard(c->class_name(), "on_destroy", [&] { c->on_destroy(); });
            if (!c->alive_) continue;
            ObjectData* d = c->owner_data_;
            free_component(*c);
            // Searched for after the hook has run, because on_destroy may have changed the vector.
            auto it = std::find_if(d->components.begin(), d->components.end(), [&](auto& p) { return p.get() == c; });
            if (it != d->components.end()) {
                graveyard_.push_back(std::move(*it));
                d->components.erase(it);
            }
        }
        auto objs = std::move(pending_destroy_);
        pending_destroy_.clear();
        // If a parent and its child are both queued, the child may already be gone; destroy_now
        // then finds nothing and returns.
        for (Handle h : objs) destroy_now(h);
    }
    compact_components();

    // Asynchronous loads: one preparation step per frame.
    for (size_t i = 0; i < async_loads_.size(); ++i) {
        auto load = async_loads_[i];
        if (load->progress_ < 0.9f) {
            try {
                // Preparation fills 0 to 0.9 and activation adds the rest: a step result of 0.5
                // shows as 0.45. Once 0.9 is reached, the scene is switched on a later frame, when
                // allow_activation is set and no direct switch is waiting.
                load->progress_ = 0.9f * std::clamp(load->prep->step(), 0.0f, 1.0f);
            } catch (const std::exception& e) {
                load->failed_ = true;
                scene_error_ = e.what();
                spdlog::error("scene '{}' failed to load: {}", load->scene.name, e.what());
            }
        } else if (load->allow_activation && !pending_scene_) {
            load->progress_ = 1.0f;
            load->done_ = true;
            switch_scene(std::move(load->prep), load->scene);
        }
    }
    std::erase_if(async_loads_, [](auto& l) { return l->done_ || l->failed_; });

    if (pending_scene_) {
        SceneInfo info = *pending_scene_;
        // Cleared before loading, so a scene requested while this one is being switched in is kept
        // for the next frame.
        pending_scene_.reset();
        try {
            auto prep = loader_ ? loader_->prepare(*this, info) : nullptr;
            if (!prep) throw std::runtime_error("no scene loader is set");
            // A direct switch runs all the preparation steps inside this one frame. If one throws,
            // switch_scene is not reached and the current scene stays.
            while (prep->step() < 1.0f) {}
            switch_scene(std::move(prep), info);
        } catch (const std::exception& e) {
            scene_error_ = e.what();
            spdlog::error("scene '{}' failed to load: {}", info.name, e.what());
        }
    }
}

// ---- placement changes --------------------------------------------------------

void Engine::note_moved(ObjectData& d) {
    // The version goes up on each call, even when moves are not being collected; the `moved` flag
    // keeps an object in the queue at most once between two calls of take_moved.
    ++d.placement_version;
    if (!track_moves_ || d.moved || d.prototype) return;
    d.moved = true;
    moved_.push_back(d.self);
}

void Engine::take_moved(std::vector<Handle>& out) {
    // Collecting starts with the first call, so moves made before it are not reported.
    track_moves_ = true;
    out.clear();
    // The caller's emptied vector becomes the new queue, so both buffers are reused from call to
    // call. The result may name objects destroyed since, so look each one up.
    out.swap(moved_);
    for (Handle h : out)
        if (ObjectData* d = find_object_data(h)) d->moved = false;
}

// ---- layers -------------------------------------------------------------------

const std::string& Engine::layer_name(int layer) const {
    // The result is a reference, so an index out of range needs a string that outlives the call.
    static const std::string none;
    return layer >= 0 && layer < 32 ? layer_names_[layer] : none;
}

int Engine::layer_index(std::string_view name) const {
    // Unnamed layers hold empty names, so without this test an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i) if (layer_names_[i] == name) return i;
    return -1;
}

void Engine::set_layer_name(int layer, std::string name) {
    if (layer >= 0 && layer < 32) layer_names_[layer] = std::move(name);
}

LayerMask Engine::layer_mask(std::initializer_list<std::string_view> names) const {
    LayerMask m;
    // Unknown names are left out without an error. Layers 0 and 3 give the bits 1 + 8 = 9.
    for (auto n : names) if (int i = layer_index(n); i >= 0) m.bits |= 1u << i;
    return m;
}

}  // namespace ss
