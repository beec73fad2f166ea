/*
 * Enrols colliders and rigid bodies in the collision world and takes them out again. Each enrolled
 * component gets a record owned by the world's lists; the component's link_ points to world and
 * record, the record points back, and by_object finds records by their object. Leaving can start
 * from on_destroy, the destructor or object_destroyed: the first one clears the link, and later
 * ones find it empty and do nothing. Because raw record pointers sit in several lists, a record
 * has to leave all of them before it is freed.
 */
#include "engine/physics/physics_internal.h"

#include <stdexcept>

namespace ss {

using namespace phys;

// ---- components -----------------------------------------------------------------

RigidBody* Collider::attached_body() const {
    // An enrolled collider answers from its record, and a null body there means static. Otherwise
    // the parents are searched, starting with the collider's own object.
    if (link_.record) {
        auto* r = static_cast<const ColliderRec*>(link_.record);
        return r->body ? r->body->rb : nullptr;
    }
    for (ObjectRef o = object(); !o.empty(); o = o.parent())
        if (auto b = o.get<RigidBody>(); !b.empty()) return b.get();
    return nullptr;
}

Bounds Collider::bounds() const { return phys::bounds_of(world_shape(*this)); }

// Without a world service the component stays unlinked; a world made later picks it up in its
// constructor.
void Collider::on_create() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add(*this);
}

void Collider::on_destroy() {
    if (link_.world) link_.world->remove(*this);
}

// Covers a component that dies without on_destroy having run, which would leave its record
// pointing at freed memory.
Collider::~Collider() {
    if (link_.world) link_.world->remove(*this);
}

// Only stores the request; the object itself moves in the next fixed step.
void RigidBody::move_position(vec3 p) {
    pending_.active = true;
    pending_.target = p;
}

void RigidBody::on_create() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add(*this);
}

void RigidBody::on_destroy() {
    if (link_.world) link_.world->remove(*this);
}

RigidBody::~RigidBody() {
    if (link_.world) link_.world->remove(*this);
}

// ---- the world --------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& e, PhysicsDef def)
    : engine_(e), engine_id_(e.id()), def_(def), impl_(std::make_unique<Impl>()) {
    e.set_service<PhysicsWorld>(this);
    e.take_moved(impl_->moved);  // starts the engine's list of placement changes
    // Take in what the scene already holds (bodies first, so colliders attach).
    std::vector<Handle> todo;
    for (ObjectRef r : e.roots()) todo.push_back(r.handle());
    std::vector<Collider*> cols;
    // The list grows while it is walked, so it is indexed rather than iterated. Parents come
    // before their children, and colliders join in that order.
    for (size_t i = 0; i < todo.size(); ++i) {
        ObjectData* d = e.find_object_data(todo[i]);
        if (!d) continue;
        for (auto& c : d->components) {
            if (!c->alive()) continue;
            if (auto* b = dynamic_cast<RigidBody*>(c.get())) add(*b);
            else if (auto* col = dynamic_cast<Collider*>(c.get())) cols.push_back(col);
        }
        for (Handle ch : d->children) todo.push_back(ch);
    }
    for (Collider* c : cols) add(*c);
}

PhysicsWorld::~PhysicsWorld() {
    Impl& I = *impl_;
    // The whole Bullet world goes at once rather than object by object (a
    // removal rebalances the broadphase tree each time): the broadphase
    // proxies are freed here, the collision world is told it holds nothing,
    // and the trees free their nodes in their destructors.
    for (auto& r : I.colliders) {
        // Components may outlive the world, and their destructors would call remove() through a
        // dangling pointer if the link stayed set.
        r->col->link_.reset();
        if (!r->co) continue;
        if (btBroadphaseProxy* proxy = r->co->getBroadphaseHandle()) {
            // Bullet builds proxies by placement new in aligned memory, so the destructor call and
            // the release are separate steps.
            static_cast<btDbvtProxy*>(proxy)->~btDbvtProxy();
            btAlignedFree(proxy);
            r->co->setBroadphaseHandle(nullptr);
        }
    }
    // The destructor of btCollisionWorld walks this array to clean up proxies; emptied, it can't
    // reach the ones just freed.
    I.world.getCollisionObjectArray().clear();
    // The stage lists and tree leaves still point at the freed proxies, so both are emptied before
    // the broadphase is destroyed.
    for (btDbvtProxy*& root : I.broadphase.m_stageRoots) root = nullptr;
    for (btDbvt& set : I.broadphase.m_sets) set.clear();
    for (auto& b : I.bodies) b->rb->link_.reset();
    I.colliders.clear();
    // Records go only after the links of all components have been reset.
    I.bodies.clear();
    // The engine may already be gone (it is usually destroyed first).
    if (detail::find_engine(engine_id_) == &engine_) {
        // engine_ may dangle here, so it is used only once the lookup by id has returned the same
        // address. The service is cleared only if no other world has taken its place.
        if (engine_.service<PhysicsWorld>() == this) engine_.set_service<PhysicsWorld>(nullptr);
        engine_.remove_system(this);
    }
}

size_t PhysicsWorld::collider_count() const { return impl_->colliders.size(); }
size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }
size_t PhysicsWorld::overlap_count() const { return impl_->overlapping.size(); }
uint64_t PhysicsWorld::mirror_reads() const { return impl_->mirror_reads; }

// The link and by_object keep raw pointers to the record, so the caller must store the returned
// owner at position `index` of its list. Moving the unique_ptr leaves the record's address
// unchanged.
template <class Rec, class C>
std::unique_ptr<Rec> PhysicsWorld::enrol(C& comp, ObjectData& od, size_t index) {
    auto rec = std::make_unique<Rec>();
    rec->comp = &comp;
    rec->od = &od;
    rec->obj = od.self;
    rec->serial = impl_->next_serial++;
    rec->index = index;
    comp.link_.world = this;
    comp.link_.record = rec.get();
    impl_->by_object[key_of(od.self)].push_back(rec.get());
    return rec;
}

void PhysicsWorld::unlist(PhysicsRecord& r) {
    auto& index = impl_->by_object;
    if (auto it = index.find(key_of(r.obj)); it != index.end()) {
        std::erase(it->second, &r);
        // Empty entries are dropped, so an object is found in the index only while it has records.
        if (it->second.empty()) index.erase(it);
    }
}

void PhysicsWorld::add(Collider& c) {
    if (c.link_.world == this) return;
    if (c.link_.world) c.link_.world->remove(c);
    ObjectData* od = engine_.find_object_data(c.object().handle());
    // Prototypes, dead components and objects without data are turned away with the link still
    // empty.
    if (!od || od->prototype || !c.alive()) return;
    Impl& I = *impl_;
    auto rec = enrol<ColliderRec>(c, *od, I.colliders.size());
    rec->col = &c;
    set_body(I, *rec, find_body(engine_, I, od));
    // Counted here and taken back by remove() if the record is still pending then.
    ++I.pending;
    I.colliders.push_back(std::move(rec));
}

void PhysicsWorld::remove(Collider& c) {
    if (c.link_.world != this) return;
    Impl& I = *impl_;
    auto* r = static_cast<ColliderRec*>(c.link_.record);
    c.link_.reset();
    ++I.static_epoch;
    // The Bullet object is taken out of the collision world only if the record is no longer
    // pending.
    if (r->co && !r->pending) I.world.removeCollisionObject(r->co.get());
    if (r->ray_leaf) I.ray_trees[r->ray_layer].remove(r->ray_leaf);
    if (r->pending) --I.pending;
    if (r->queued) std::erase(I.dirty, r);
    std::erase(I.stale_moving, r);
    set_body(I, *r, nullptr);
    unlist(*r);
    const size_t i = r->index;
    // The last record fills the gap, so removal needs no shifting: with five colliders and i = 1,
    // record 4 moves to slot 1 and its index becomes 1. The assignment frees the removed record,
    // so r must not be used after it.
    if (i + 1 != I.colliders.size()) {
        I.colliders[i] = std::move(I.colliders.back());
        I.colliders[i]->index = i;
    }
    I.colliders.pop_back();
}

void PhysicsWorld::add(RigidBody& b) {
    if (b.link_.world == this) return;
    if (b.link_.world) b.link_.world->remove(b);
    ObjectData* od = engine_.find_object_data(b.object().handle());
    if (!od || od->prototype || !b.alive()) return;
    Impl& I = *impl_;
    auto rec = enrol<BodyRec>(b, *od, I.bodies.size());
    rec->rb = &b;
    I.bodies.push_back(std::move(rec));
    // Colliders below now move with this body (unless a nearer body holds them).
    phys::requeue_colliders_below(engine_, I, od);
}

void PhysicsWorld::remove(RigidBody& b) {
    if (b.link_.world != this) return;
    Impl& I = *impl_;
    auto* r = static_cast<BodyRec*>(b.link_.record);
    b.link_.reset();
    unlist(*r);
    // Its colliders go to the next body up, or become static.
    const std::vector<ColliderRec*> held = r->attached;
    for (ColliderRec* c : held) {
        ObjectData* d = engine_.find_object_data(c->obj);
        set_body(I, *c, d ? find_body(engine_, I, d) : nullptr);
        if (d) queue(I, *c);
    }
    const size_t i = r->index;
    // Unlike colliders, bodies keep their joining order, so the later ones shift down and are
    // renumbered: removing index 1 of four turns 2 and 3 into 1 and 2.
    I.bodies.erase(I.bodies.begin() + long(i));
    for (size_t k = i; k < I.bodies.size(); ++k) I.bodies[k]->index = k;
}

void PhysicsWorld::object_destroyed(Engine&, ObjectRef o) {
    Impl& I = *impl_;
    auto it = I.by_object.find(key_of(o.handle()));
    if (it == I.by_object.end()) return;
    // A copy, since each remove() erases from this vector and the last one drops the map entry
    // itself.
    const std::vector<PhysicsRecord*> recs = it->second;
    for (PhysicsRecord* p : recs) {
        if (p->kind == PhysicsRecord::Kind::Collider) remove(*static_cast<ColliderRec*>(p)->col);
        else remove(*static_cast<BodyRec*>(p)->rb);
    }
}

void PhysicsWorld::refresh() {
    Impl& I = *impl_;
    for (auto& r : I.colliders) queue(I, *r);
}

// These strings are the keys that write_layout() puts out for a component, and fields not
// registered, such as a body's velocity, don't appear there. Members inherited from Collider are
// listed for each shape separately.
void register_physics_components(Registry& r) {
    r.add<BoxCollider>("BoxCollider")
        .field("enabled", &BoxCollider::enabled)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size)
        .field("is_trigger", &BoxCollider::is_trigger);
    r.add<SphereCollider>("SphereCollider")
        .field("enabled", &SphereCollider::enabled)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius)
        .field("is_trigger", &SphereCollider::is_trigger);
    r.add<RigidBody>("RigidBody")
        .field("enabled", &RigidBody::enabled)
        .field("is_kinematic", &RigidBody::is_kinematic)
        .field("use_gravity", &RigidBody::use_gravity);
}

}  // namespace ss
