#include "engine/core/engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace ss {

// ---- the process-wide table of engines ----------------------------------------

namespace {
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

Component* find_component(Handle h) {
    if (h.empty()) return nullptr;
    Engine* e = find_engine(h.world);
    return e ? e->find_component_ptr(h) : nullptr;
}

void throw_missing(const char* kind, const char* text) {
    throw MissingReference(std::string(kind) + " " + text);
}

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

struct Engine::RoutineEntry {
    uint64_t id = 0;
    Routine::handle_type h;
    Component* owner = nullptr;
    Handle owner_obj;
    double wake_at = 0.0;
    uint64_t frame_suspended = 0;
    bool finished = false;
    bool stop_requested = false;
};

Engine::Engine(EngineConfig cfg) : random_(cfg.seed) {
    id_ = static_cast<uint32_t>(engines().size());
    engines().push_back(this);
    time_.fixed_frame = cfg.fixed_frame;
    layer_names_[0] = "Default";
}

Engine::~Engine() {
    // Tear down every object so components see on_destroy and routines end.
    // Systems are owned elsewhere and may be gone already: they are not called.
    systems_.clear();
    for (auto& r : routines_) if (r->h) { r->h.destroy(); r->h = {}; }
    routines_.clear();
    for (size_t i = 0; i < objects_.size(); ++i) {
        ObjectSlot& s = objects_[i];
        if (s.data && s.data->parent.empty()) destroy_now(s.data->self);
    }
    graveyard_.clear();
    module_states_.clear();
    engines()[id_] = nullptr;
}

// ---- objects ------------------------------------------------------------------

ObjectData* Engine::find_object_data(Handle h) {
    if (h.empty() || h.world != id_ || h.index >= objects_.size()) return nullptr;
    ObjectSlot& s = objects_[h.index];
    return s.generation == h.generation ? s.data.get() : nullptr;
}

Component* Engine::find_component_ptr(Handle h) {
    if (h.world != id_ || h.index >= component_slots_.size()) return nullptr;
    const ComponentSlot& s = component_slots_[h.index];
    return s.generation == h.generation ? s.ptr : nullptr;
}

ObjectData& Engine::data_or_throw(Handle h) {
    ObjectData* d = find_object_data(h);
    if (!d) throw MissingReference(h.empty() ? "empty object reference" : "object was destroyed");
    return *d;
}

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
    ObjectData* p = parent.empty() ? nullptr : &data_or_throw(parent.handle());
    Handle h = new_object_slot(std::move(d));
    ObjectData& od = *objects_[h.index].data;
    if (p) {
        od.parent = p->self;
        od.prototype = p->prototype;
        od.active_h = p->active_h;
        p->children.push_back(h);
    }
    return ObjectRef(h);
}

ObjectRef Engine::create_template(std::string name) {
    ObjectRef r = create_object(std::move(name));
    ObjectData& d = data_or_throw(r.handle());
    d.prototype = true;
    return r;
}

ObjectRef Engine::find(std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Handle h : creation_order_) {
        ObjectData* d = find_object_data(h);
        if (!d || d->prototype || !d->active_h || d->name != first) continue;
        if (slash == std::string_view::npos) return ObjectRef(h);
        if (!d->parent.empty()) continue;  // paths start at a root
        ObjectRef c = ObjectRef(h).find_child(path.substr(slash + 1));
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
    if (delay > 0.0f) {
        delayed_destroy_.push_back({obj.handle(), time_.time + delay});
        return;
    }
    if (d->destroy_pending) return;
    d->destroy_pending = true;
    pending_destroy_.push_back(obj.handle());
}

void Engine::destroy(Component& c) {
    if (!c.alive_ || c.destroy_pending_) return;
    c.destroy_pending_ = true;
    pending_component_destroy_.push_back(&c);
}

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
        d.active_h = now;
        if (now) on_became_active(d); else on_became_inactive(d);
    }
    for (size_t i = 0; i < d.children.size(); ++i)
        if (ObjectData* c = find_object_data(d.children[i])) refresh_active(*c, d.active_h);
}

void Engine::on_became_active(ObjectData& d) {
    if (d.prototype) return;
    for (size_t i = 0; i < d.components.size(); ++i) {
        Component& c = *d.components[i];
        if (c.alive_ && !c.created_) run_create(c);
    }
}

void Engine::on_became_inactive(ObjectData& d) {
    for (auto& c : d.components) stop_routines(*c);
}

void Engine::set_parent(ObjectData& d, ObjectData* p, bool keep_world) {
    for (ObjectData* a = p; a; a = find_object_data(a->parent))
        if (a == &d) throw std::invalid_argument("set_parent: '" + d.name + "' cannot become a child of its own descendant");
    note_moved(d);
    ObjectRef self(d.self);
    const vec3 wp = self.position();
    const quat wr = self.rotation();
    const vec3 ws = self.lossy_scale();
    if (ObjectData* old = find_object_data(d.parent)) std::erase(old->children, d.self);
    d.parent = p ? p->self : Handle{};
    if (p) p->children.push_back(d.self);
    if (keep_world) {
        self.set_position(wp);
        self.set_rotation(wr);
        const vec3 ps = p ? ObjectRef(p->self).lossy_scale() : vec3(1.0f);
        d.lscale = vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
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
    c->class_ = &cls;
    c->self_ = Handle{index, s.generation, id_};
    c->owner_ = d.self;
    c->alive_ = true;
    c->order_ = next_order_++;
    if (!d.prototype) {
        components_.push_back(c.get());
        unstarted_.push_back(c.get());
    }
    d.components.push_back(std::move(c));
}

Component* Engine::add_component(ObjectRef obj, const ComponentClass& cls, std::unique_ptr<Component> c) {
    ObjectData& d = data_or_throw(obj.handle());
    if (!c) c = cls.create();
    Component* raw = c.get();
    attach(d, std::move(c), cls);
    if (!d.prototype && d.active_h) run_create(*raw);
    return raw;
}

void Engine::run_create(Component& c) {
    c.created_ = true;
    guard(c.class_name(), "on_create", [&] { c.on_create(); });
}

void Engine::free_component(Component& c) {
    stop_routines(c);
    ComponentSlot& s = component_slots_[c.self_.index];
    s.ptr = nullptr;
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
    std::string hook(method);
    return guard(target.class_name(), hook.c_str(), [&] { m->call(target, arg.value_or(0)); });
}

void Engine::log_caught(const char* who, const char* hook, const char* kind, const char* what) noexcept {
    try {
        ++errors_caught_;
        last_error_ = std::string(who) + "." + hook + ": " + kind + ": " + what;
        spdlog::error("{}", last_error_);
    } catch (...) {
    }
}

// ---- templates ----------------------------------------------------------------

namespace {

using HandleMap = std::unordered_map<uint64_t, Handle>;
uint64_t key_of(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }

void remap_value(const FieldType& t, void* p, const HandleMap& objs, const HandleMap& comps) {
    auto swap_in = [](Handle& h, const HandleMap& m) {
        if (h.empty()) return;
        auto it = m.find(key_of(h));
        if (it != m.end()) h = it->second;
    };
    switch (t.kind) {
    case FieldKind::Object: swap_in(*reinterpret_cast<Handle*>(p), objs); break;   // ObjectRef holds one Handle
    case FieldKind::Template: swap_in(static_cast<TemplateRef*>(p)->root, objs); break;
    case FieldKind::Component: swap_in(*reinterpret_cast<Handle*>(p), comps); break;  // Ref<T> holds one Handle
    case FieldKind::List: {
        const size_t n = t.list.size(p);
        for (size_t i = 0; i < n; ++i) remap_value(*t.element, t.list.element(p, i), objs, comps);
        break;
    }
    case FieldKind::Struct:
        for (const FieldInfo& f : *t.members) remap_value(*f.type, f.address(p), objs, comps);
        break;
    default: break;
    }
}

bool has_references(const FieldType& t) {
    switch (t.kind) {
    case FieldKind::Object: case FieldKind::Template: case FieldKind::Component: return true;
    case FieldKind::List: return has_references(*t.element);
    case FieldKind::Struct:
        for (const FieldInfo& f : *t.members) if (has_references(*f.type)) return true;
        return false;
    default: return false;
    }
}

}  // namespace

ObjectRef Engine::copy_tree(Handle source, ObjectData* parent, const vec3* pos, const quat* rot,
                           std::vector<ObjectRef>* unwrap_roots) {
    ObjectData* src_root = find_object_data(source);
    if (!src_root) throw MissingReference(source.empty() ? "empty template reference" : "template object was destroyed");

    // Collect the source tree depth-first with each node's parent position.
    struct Node { ObjectData* src; int parent; };
    std::vector<Node> nodes;
    nodes.push_back({src_root, -1});
    for (size_t i = 0; i < nodes.size(); ++i)
        for (Handle ch : nodes[i].src->children)
            if (ObjectData* c = find_object_data(ch)) nodes.push_back({c, int(i)});

    HandleMap objs, comps;
    objs.reserve(nodes.size() * 2);
    comps.reserve(nodes.size() * 2);
    std::vector<ObjectData*> made(nodes.size());
    std::vector<Component*> new_comps;
    const bool proto = parent && parent->prototype;
    const vec3 root_world_pos = ObjectRef(source).position();
    const quat root_world_rot = ObjectRef(source).rotation();

    for (size_t i = 0; i < nodes.size(); ++i) {
        const ObjectData& s = *nodes[i].src;
        if (unwrap_roots && i == 0) continue;  // the container itself is not copied
        auto d = std::make_unique<ObjectData>();
        d->name = s.name;
        d->tag = s.tag;
        d->layer = s.layer;
        d->active_self = s.active_self;
        d->prototype = proto;
        d->lpos = s.lpos;
        d->lrot = s.lrot;
        d->lscale = s.lscale;
        d->children.reserve(s.children.size());
        d->components.reserve(s.components.size());
        ObjectData* raw = d.get();
        Handle h = new_object_slot(std::move(d));
        made[i] = raw;
        objs.emplace(key_of(s.self), h);
        if (unwrap_roots && nodes[i].parent == 0) {
            unwrap_roots->emplace_back(h);  // a new scene root
        } else if (nodes[i].parent >= 0) {
            ObjectData* p = made[size_t(nodes[i].parent)];
            raw->parent = p->self;
            p->children.push_back(h);
        }
        for (const auto& sc : s.components) {
            if (!sc->alive_) continue;
            std::unique_ptr<Component> c = sc->class_->clone(*sc);
            Component* cr = c.get();
            attach(*raw, std::move(c), *sc->class_);
            comps.emplace(key_of(sc->self_), cr->self_);
            new_comps.push_back(cr);
        }
    }

    if (unwrap_roots) {
        for (Component* c : new_comps)
            for (const FieldInfo& f : c->class_->fields)
                if (has_references(*f.type)) remap_value(*f.type, f.address(c), objs, comps);
        for (size_t i = 1; i < made.size(); ++i) {
            const bool pa = nodes[i].parent > 0 ? made[size_t(nodes[i].parent)]->active_h : true;
            made[i]->active_h = pa && made[i]->active_self;
        }
        for (Component* c : new_comps)
            if (c->alive_ && c->owner_data_->active_h && !c->created_) run_create(*c);
        return {};
    }
    ObjectData& root = *made[0];
    if (parent) {
        root.parent = parent->self;
        parent->children.push_back(root.self);
    } else {
        root.lpos = pos ? *pos : root_world_pos;
        root.lrot = rot ? *rot : root_world_rot;
    }
    if (pos && parent) ObjectRef(root.self).set_position(*pos);
    if (rot && parent) ObjectRef(root.self).set_rotation(*rot);

    for (Component* c : new_comps)
        for (const FieldInfo& f : c->class_->fields)
            if (has_references(*f.type)) remap_value(*f.type, f.address(c), objs, comps);

    // Activation flags, then creation hooks in tree order.
    const bool parent_active = parent ? parent->active_h : true;
    for (size_t i = 0; i < made.size(); ++i) {
        const bool pa = nodes[i].parent >= 0 ? made[size_t(nodes[i].parent)]->active_h : parent_active;
        made[i]->active_h = pa && made[i]->active_self;
    }
    if (!proto)
        for (Component* c : new_comps)
            if (c->alive_ && c->owner_data_->active_h && !c->created_) run_create(*c);
    return ObjectRef(root.self);
}

ObjectRef Engine::instantiate(TemplateRef source) { return copy_tree(source.root, nullptr, nullptr, nullptr); }

std::vector<ObjectRef> Engine::instantiate_children(TemplateRef container) {
    std::vector<ObjectRef> roots;
    copy_tree(container.root, nullptr, nullptr, nullptr, &roots);
    return roots;
}

ObjectRef Engine::instantiate(TemplateRef source, vec3 position, quat rotation) {
    return copy_tree(source.root, nullptr, &position, &rotation);
}

ObjectRef Engine::instantiate(TemplateRef source, ObjectRef parent) {
    ObjectData* p = parent.empty() ? nullptr : &data_or_throw(parent.handle());
    return copy_tree(source.root, p, nullptr, nullptr);
}

// ---- routines -----------------------------------------------------------------

RoutineHandle Engine::start_routine(Component& owner, Routine r) {
    auto h = r.release();
    if (!h) return {};
    auto e = std::make_unique<RoutineEntry>();
    e->id = next_routine_id_++;
    e->h = h;
    e->owner = &owner;
    e->owner_obj = owner.owner_;
    RoutineEntry& ref = *e;
    routines_.push_back(std::move(e));
    resume(ref);
    return {ref.id};
}

void Engine::resume(RoutineEntry& r) {
    RoutineEntry* outer = running_routine_;
    running_routine_ = &r;
    auto& promise = r.h.promise();
    promise.wait = Routine::promise_type::Wait::None;
    guard(r.owner->class_name(), "routine", [&] {
        r.h.resume();
        if (promise.error) std::rethrow_exception(std::exchange(promise.error, nullptr));
    });
    running_routine_ = outer;
    if (r.h.done() || r.stop_requested || promise.wait == Routine::promise_type::Wait::None) {
        r.finished = true;
        r.h.destroy();
        r.h = {};
        return;
    }
    r.frame_suspended = time_.frame;
    r.wake_at = promise.wait == Routine::promise_type::Wait::Seconds ? time_.time + promise.seconds : 0.0;
}

void Engine::stop_routine(RoutineHandle h) {
    for (auto& r : routines_) {
        if (r->id != h.id || r->finished) continue;
        if (running_routine_ == r.get()) { r->stop_requested = true; return; }
        r->finished = true;
        if (r->h) r->h.destroy();
        r->h = {};
    }
}

void Engine::stop_routines(Component& owner) {
    for (auto& r : routines_) {
        if (r->owner != &owner || r->finished) continue;
        if (running_routine_ == r.get()) { r->stop_requested = true; continue; }
        r->finished = true;
        if (r->h) r->h.destroy();
        r->h = {};
    }
}

size_t Engine::routine_count() const {
    size_t n = 0;
    for (auto& r : routines_) n += !r->finished;
    return n;
}

void Engine::run_routines() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& r = *routines_[i];
        if (r.finished || time_.frame <= r.frame_suspended) continue;
        if (r.wake_at > 0.0 && time_.time + 1e-6 < r.wake_at) continue;
        resume(r);
    }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& r) { return r->finished; });
}

// ---- the frame ----------------------------------------------------------------

template <class Fn>
void Engine::each_component(uint8_t hook, Fn&& fn) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c->alive_ || !c->started_ || !(c->class_->hooks & hook)) continue;
        if (!c->enabled || !c->owner_data_->active_h) continue;
        fn(*c);
    }
}

void Engine::frame(float raw_seconds) {
    auto phase = [&](Phase p) { if (on_phase) on_phase(p); };
    const int steps = time_.begin_frame(raw_seconds);

    phase(Phase::Input);
    if (input_source_) input_source_->poll(time_.frame, input_);
    else begin_input_frame(input_);

    phase(Phase::FirstFrame);
    {
        std::vector<Component*> list;
        list.swap(unstarted_);
        for (Component* c : list) {
            if (!c->alive_ || c->started_) continue;
            if (!c->enabled || !c->owner_data_->active_h || !c->created_) { unstarted_.push_back(c); continue; }
            c->started_ = true;
            if (c->class_->hooks & kHookFirstFrame) guard(c->class_name(), "on_first_frame", [&] { c->on_first_frame(); });
        }
    }

    for (int s = 0; s < steps; ++s) {
        phase(Phase::FixedStep);
        const float frame_delta = time_.delta;
        time_.in_fixed_step = true;
        time_.delta = time_.fixed_delta;
        each_component(kHookFixed, [&](Component& c) { guard(c.class_name(), "on_fixed_step", [&] { c.on_fixed_step(); }); });
        for (System* sys : systems_) sys->fixed_step(*this, time_.fixed_delta);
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

void Engine::remove_system(System* s) { std::erase(systems_, s); }

void Engine::dispatch_trigger_enter(ObjectRef a, ObjectRef b) {
    auto deliver = [&](ObjectRef to, ObjectRef other) {
        ObjectData* d = find_object_data(to.handle());
        if (!d || !d->active_h || d->prototype) return;
        std::vector<Component*> list;
        for (auto& c : d->components)
            if (c->alive_ && (c->class_->hooks & kHookTrigger)) list.push_back(c.get());
        for (Component* c : list)
            if (c->alive_) guard(c->class_name(), "on_trigger_enter", [&] { c->on_trigger_enter(other); });
    };
    deliver(a, b);
    deliver(b, a);
}

void Engine::destroy_now(Handle h, bool parent_going) {
    ObjectData* d = find_object_data(h);
    if (!d) return;
    const std::vector<Handle> kids = d->children;
    for (Handle k : kids) destroy_now(k, true);
    d = find_object_data(h);  // children may have touched the table
    if (!d) return;
    for (size_t i = 0; i < d->components.size(); ++i) {
        Component& c = *d->components[i];
        if (!c.alive_) continue;
        stop_routines(c);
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
        std::erase_if(components_, [](Component* c) { return !c->alive_; });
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
        if (delayed_destroy_[i].at <= time_.time + 1e-6) {
            destroy(ObjectRef(delayed_destroy_[i].obj));
            delayed_destroy_.erase(delayed_destroy_.begin() + long(i));
        } else {
            ++i;
        }
    }
    // Destroys requested while destroying run in the same pass.
    while (!pending_component_destroy_.empty() || !pending_destroy_.empty()) {
        auto comps = std::move(pending_component_destroy_);
        pending_component_destroy_.clear();
        for (Component* c : comps) {
            if (!c->alive_) continue;
            if (c->created_) guard(c->class_name(), "on_destroy", [&] { c->on_destroy(); });
            if (!c->alive_) continue;
            ObjectData* d = c->owner_data_;
            free_component(*c);
            auto it = std::find_if(d->components.begin(), d->components.end(), [&](auto& p) { return p.get() == c; });
            if (it != d->components.end()) {
                graveyard_.push_back(std::move(*it));
                d->components.erase(it);
            }
        }
        auto objs = std::move(pending_destroy_);
        pending_destroy_.clear();
        for (Handle h : objs) destroy_now(h);
    }
    compact_components();

    // Asynchronous loads: one preparation step per frame.
    for (size_t i = 0; i < async_loads_.size(); ++i) {
        auto load = async_loads_[i];
        if (load->progress_ < 0.9f) {
            try {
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
        pending_scene_.reset();
        try {
            auto prep = loader_ ? loader_->prepare(*this, info) : nullptr;
            if (!prep) throw std::runtime_error("no scene loader is set");
            while (prep->step() < 1.0f) {}
            switch_scene(std::move(prep), info);
        } catch (const std::exception& e) {
            scene_error_ = e.what();
            spdlog::error("scene '{}' failed to load: {}", info.name, e.what());
        }
    }
}

// ---- scenes -------------------------------------------------------------------

void Engine::set_scene_list(std::vector<SceneInfo> list) {
    for (size_t i = 0; i < list.size(); ++i) list[i].index = int(i);
    scenes_ = std::move(list);
}

void Engine::load_scene_list(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open the scene list");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    const auto dir = std::filesystem::path(path).parent_path();
    std::vector<SceneInfo> list;
    if (!j.contains("scenes") || !j["scenes"].is_array())
        throw std::runtime_error(path + ": /scenes: expected a list of {\"name\", \"layout\"}");
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        const std::string where = path + ": /scenes/" + std::to_string(i);
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("layout") || !s["layout"].is_string())
            throw std::runtime_error(where + ": expected {\"name\": string, \"layout\": string}");
        list.push_back({int(i), s["name"].get<std::string>(), (dir / s["layout"].get<std::string>()).string()});
    }
    if (j.contains("layers")) {
        const auto& l = j["layers"];
        if (!l.is_object()) throw std::runtime_error(path + ": /layers: expected {\"index\": \"name\"}");
        for (auto& [k, v] : l.items()) {
            int idx = -1;
            try { idx = std::stoi(k); } catch (...) {}
            if (idx < 0 || idx > 31 || !v.is_string())
                throw std::runtime_error(path + ": /layers/" + k + ": expected a layer index 0..31 with a name");
            layer_names_[idx] = v.get<std::string>();
        }
    }
    set_scene_list(std::move(list));
}

std::optional<SceneInfo> Engine::scene_by_index(int index) const {
    if (index < 0 || size_t(index) >= scenes_.size()) return std::nullopt;
    return scenes_[size_t(index)];
}

std::optional<SceneInfo> Engine::scene_by_name(std::string_view name) const {
    for (const SceneInfo& s : scenes_) if (s.name == name) return s;
    return std::nullopt;
}

bool Engine::load_scene(int index) {
    auto s = scene_by_index(index);
    if (!s) {
        spdlog::error("load_scene: no scene with index {} (the scene list has {})", index, scenes_.size());
        return false;
    }
    pending_scene_ = *s;
    return true;
}

bool Engine::load_scene(std::string_view name) {
    auto s = scene_by_name(name);
    if (!s) {
        spdlog::error("load_scene: no scene named '{}'", name);
        return false;
    }
    pending_scene_ = *s;
    return true;
}

void Engine::load_scene_now(std::string_view name) {
    auto s = scene_by_name(name);
    if (!s) throw std::runtime_error("no scene named '" + std::string(name) + "' in the scene list");
    if (!loader_) throw std::runtime_error("no scene loader is set");
    auto prep = loader_->prepare(*this, *s);
    while (prep->step() < 1.0f) {}
    switch_scene(std::move(prep), *s);
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(std::string_view name) {
    auto s = scene_by_name(name);
    if (!s) {
        spdlog::error("load_scene_async: no scene named '{}'", name);
        return nullptr;
    }
    if (!loader_) {
        spdlog::error("load_scene_async: no scene loader is set");
        return nullptr;
    }
    auto load = std::make_shared<AsyncLoad>();
    load->scene = *s;
    load->prep = loader_->prepare(*this, *s);
    async_loads_.push_back(load);
    return load;
}

void Engine::keep_across_loads(ObjectRef obj) {
    ObjectRef r = obj.root();
    if (std::find(kept_.begin(), kept_.end(), r.handle()) == kept_.end()) kept_.push_back(r.handle());
}

void Engine::unload_scene() {
    std::erase_if(kept_, [&](Handle h) { return !find_object_data(h); });
    for (ObjectRef r : roots())
        if (std::find(kept_.begin(), kept_.end(), r.handle()) == kept_.end()) destroy_now(r.handle());
    delayed_destroy_.clear();
    compact_components();
}

void Engine::switch_scene(std::unique_ptr<ScenePreparation> prep, const SceneInfo& info) {
    unload_scene();
    active_ = info;
    scene_error_.clear();
    try {
        prep->build(*this);
    } catch (const std::exception& e) {
        scene_error_ = e.what();
        spdlog::error("scene '{}' failed to build: {}", info.name, e.what());
    }
}

// ---- placement changes --------------------------------------------------------

void Engine::note_moved(ObjectData& d) {
    if (!track_moves_ || d.moved || d.prototype) return;
    d.moved = true;
    moved_.push_back(d.self);
}

void Engine::take_moved(std::vector<Handle>& out) {
    track_moves_ = true;
    out.clear();
    out.swap(moved_);
    for (Handle h : out)
        if (ObjectData* d = find_object_data(h)) d->moved = false;
}

// ---- layers -------------------------------------------------------------------

const std::string& Engine::layer_name(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? layer_names_[layer] : none;
}

int Engine::layer_index(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i) if (layer_names_[i] == name) return i;
    return -1;
}

void Engine::set_layer_name(int layer, std::string name) {
    if (layer >= 0 && layer < 32) layer_names_[layer] = std::move(name);
}

LayerMask Engine::layer_mask(std::initializer_list<std::string_view> names) const {
    LayerMask m;
    for (auto n : names) if (int i = layer_index(n); i >= 0) m.bits |= 1u << i;
    return m;
}

// ---- Component and ObjectRef --------------------------------------------------

Engine& Component::engine() const {
    if (!engine_) throw MissingReference("component is not attached to an object");
    return *engine_;
}

const char* Component::class_name() const { return class_ ? class_->name.c_str() : "Component"; }

bool Component::is_active_and_enabled() const { return alive_ && enabled && owner_data_ && owner_data_->active_h; }

bool ObjectRef::alive() const {
    Engine* e = detail::find_engine(h_.world);
    return e && e->find_object_data(h_) != nullptr;
}

Engine& ObjectRef::engine() const {
    Engine* e = detail::find_engine(h_.world);
    if (!e) throw MissingReference(h_.empty() ? "empty object reference" : "object's engine is gone");
    return *e;
}

ObjectData& ObjectRef::data() const { return engine().data_or_throw(h_); }

const std::string& ObjectRef::name() const { return data().name; }
void ObjectRef::set_name(std::string n) const { data().name = std::move(n); }
const std::string& ObjectRef::tag() const { return data().tag; }
void ObjectRef::set_tag(std::string t) const { data().tag = std::move(t); }
int ObjectRef::layer() const { return data().layer; }
void ObjectRef::set_layer(int layer) const {
    if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
    ObjectData& d = data();
    if (d.layer != layer) engine().note_moved(d);
    d.layer = layer;
}
bool ObjectRef::active_self() const { return data().active_self; }
bool ObjectRef::active_in_hierarchy() const { return data().active_h; }
void ObjectRef::set_active(bool on) const { engine().set_active(data(), on); }

mat4 ObjectRef::world_matrix() const {
    const ObjectData& d = data();
    mat4 local = glm::translate(mat4(1.0f), d.lpos) * glm::mat4_cast(d.lrot) * glm::scale(mat4(1.0f), d.lscale);
    if (d.parent.empty()) return local;
    return ObjectRef(d.parent).world_matrix() * local;
}

vec3 ObjectRef::position() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return d.lpos;
    return vec3(ObjectRef(d.parent).world_matrix() * vec4(d.lpos, 1.0f));
}

void ObjectRef::set_position(vec3 p) const {
    ObjectData& d = data();
    engine().note_moved(d);
    if (d.parent.empty()) { d.lpos = p; return; }
    d.lpos = vec3(glm::inverse(ObjectRef(d.parent).world_matrix()) * vec4(p, 1.0f));
}

vec3 ObjectRef::local_position() const { return data().lpos; }
void ObjectRef::set_local_position(vec3 p) const {
    ObjectData& d = data();
    engine().note_moved(d);
    d.lpos = p;
}

quat ObjectRef::rotation() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return d.lrot;
    return ObjectRef(d.parent).rotation() * d.lrot;
}

void ObjectRef::set_rotation(quat q) const {
    ObjectData& d = data();
    engine().note_moved(d);
    if (d.parent.empty()) { d.lrot = glm::normalize(q); return; }
    d.lrot = glm::normalize(glm::inverse(ObjectRef(d.parent).rotation()) * q);
}

quat ObjectRef::local_rotation() const { return data().lrot; }
void ObjectRef::set_local_rotation(quat q) const {
    ObjectData& d = data();
    engine().note_moved(d);
    d.lrot = glm::normalize(q);
}
vec3 ObjectRef::euler_angles() const { return euler_from_quat(rotation()); }
void ObjectRef::set_euler_angles(vec3 deg) const { set_rotation(quat_from_euler(deg)); }
vec3 ObjectRef::local_euler_angles() const { return euler_from_quat(local_rotation()); }
void ObjectRef::set_local_euler_angles(vec3 deg) const { set_local_rotation(quat_from_euler(deg)); }
vec3 ObjectRef::local_scale() const { return data().lscale; }
void ObjectRef::set_local_scale(vec3 s) const {
    ObjectData& d = data();
    engine().note_moved(d);
    d.lscale = s;
}

vec3 ObjectRef::lossy_scale() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return d.lscale;
    return ObjectRef(d.parent).lossy_scale() * d.lscale;
}

vec3 ObjectRef::forward() const { return rotation() * vec3(0, 0, 1); }
vec3 ObjectRef::right() const { return rotation() * vec3(1, 0, 0); }
vec3 ObjectRef::up() const { return rotation() * vec3(0, 1, 0); }

void ObjectRef::translate(vec3 delta, Space space) const {
    set_position(position() + (space == Space::Self ? rotation() * delta : delta));
}

ObjectRef ObjectRef::parent() const { return ObjectRef(data().parent); }

void ObjectRef::set_parent(ObjectRef parent, bool keep_world) const {
    Engine& e = engine();
    ObjectData* p = parent.empty() ? nullptr : &e.data_or_throw(parent.handle());
    e.set_parent(data(), p, keep_world);
}

int ObjectRef::child_count() const { return int(data().children.size()); }

ObjectRef ObjectRef::child(int index) const {
    const ObjectData& d = data();
    if (index < 0 || size_t(index) >= d.children.size())
        throw MissingReference("child " + std::to_string(index) + " of '" + d.name + "' (it has " +
                               std::to_string(d.children.size()) + ")");
    return ObjectRef(d.children[size_t(index)]);
}

ObjectRef ObjectRef::find_child(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Handle h : data().children) {
        ObjectRef c(h);
        if (c.name() != first) continue;
        if (slash == std::string_view::npos) return c;
        ObjectRef deeper = c.find_child(path.substr(slash + 1));
        if (!deeper.empty()) return deeper;
    }
    return {};
}

int ObjectRef::sibling_index() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return 0;
    const auto& kids = ObjectRef(d.parent).data().children;
    return int(std::find(kids.begin(), kids.end(), h_) - kids.begin());
}

ObjectRef ObjectRef::root() const {
    ObjectRef r = *this;
    while (!r.data().parent.empty()) r = ObjectRef(r.data().parent);
    return r;
}

Component* ObjectRef::add(const ComponentClass& cls) const { return engine().add_component(*this, cls); }

std::vector<Component*> ObjectRef::components() const {
    std::vector<Component*> out;
    for (auto& c : data().components) if (c->alive()) out.push_back(c.get());
    return out;
}

void ObjectRef::destroy(float delay) const { engine().destroy(*this, delay); }

}  // namespace ss
