#include "engine/physics/physics.h"

#include "engine/physics/geometry.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace ss {

namespace detail {
struct PhysicsRecord {
    enum class Kind { Collider, Body };
    explicit PhysicsRecord(Kind k) : kind(k) {}
    virtual ~PhysicsRecord() = default;
    Kind kind;
    Component* comp = nullptr;
    ObjectData* od = nullptr;  // valid while the record is registered and its object lives
    Handle obj;
    uint32_t serial = 0;       // registration order: stable tie-breaks
    size_t index = 0;          // position in the world's list
};
}  // namespace detail

namespace {

using detail::PhysicsRecord;

struct ColliderRec;

struct BodyRec : PhysicsRecord {
    BodyRec() : PhysicsRecord(Kind::Body) {}
    RigidBody* rb = nullptr;
    std::vector<ColliderRec*> attached;  // colliders moving with this body
    vec3 motion{0.0f};                   // of the current step
};

struct ColliderRec : PhysicsRecord {
    ColliderRec() : PhysicsRecord(Kind::Collider) {}
    Collider* col = nullptr;
    BodyRec* body = nullptr;  // nullptr: static
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> co;
    vec3 shape_dims{-1.0f};   // the dimensions `shape` was built with
    btDbvtNode* ray_leaf = nullptr;  // in the ray tree of `ray_layer`
    int ray_layer = -1;
    bool pending = true;      // not yet built into the Bullet world
    bool queued = false;      // in the dirty list
    bool bullet_stale = false;  // moved while switched off; Bullet still has the old place
    phys::Shape geo;          // world shape as last mirrored
    vec3 f_center{0.0f}, f_size{0.0f};
    float f_radius = 0.0f;
    // A resting moving collider keeps its static candidates while the static
    // world is unchanged (same epoch) and it was not moved by game code.
    struct Near {
        ColliderRec* rec;
        int8_t overlap;  // -1 not known yet, else whether the two overlap (at rest)
    };
    std::vector<Near> near_static;
    uint64_t near_epoch = 0;
    // During a step.
    phys::Shape start;
    vec3 motion{0.0f};
};

uint64_t key_of(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }

uint64_t pair_key(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The collider's shape under its object's current world placement.
phys::Shape world_shape(const Collider& c) {
    const ObjectRef o = c.object();
    const mat4 m = o.world_matrix();
    const vec3 s = glm::abs(o.lossy_scale());
    phys::Shape g;
    g.centre = vec3(m * vec4(c.center, 1.0f));
    if (c.shape() == ColliderShape::Sphere) {
        g.kind = phys::Kind::Sphere;
        g.radius = std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max(s.x, std::max(s.y, s.z));
    } else {
        g.kind = phys::Kind::Box;
        g.rotation = o.rotation();
        g.half = s * glm::abs(static_cast<const BoxCollider&>(c).size) * 0.5f;
    }
    return g;
}

bool fields_changed(const ColliderRec& r) {
    const Collider& c = *r.col;
    if (c.center != r.f_center) return true;
    if (c.shape() == ColliderShape::Sphere) return static_cast<const SphereCollider&>(c).radius != r.f_radius;
    return static_cast<const BoxCollider&>(c).size != r.f_size;
}

void note_fields(ColliderRec& r) {
    const Collider& c = *r.col;
    r.f_center = c.center;
    if (c.shape() == ColliderShape::Sphere) r.f_radius = static_cast<const SphereCollider&>(c).radius;
    else r.f_size = static_cast<const BoxCollider&>(c).size;
}

bool eligible(const ColliderRec& r) {
    const Collider& c = *r.col;
    return c.alive() && c.enabled && r.od->active_h;
}

Bounds merge(const Bounds& a, const Bounds& b) {
    const vec3 lo = glm::min(a.min(), b.min()), hi = glm::max(a.max(), b.max());
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

bool overlaps(const Bounds& a, const Bounds& b) {
    const vec3 d = glm::abs(a.centre - b.centre), e = a.extent + b.extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

// A ray against the broadphase boxes: entry distance within [0, t_max].
struct RayBox {
    float o[3], inv[3];
    bool neg[3];
    bool enters(const btDbvtVolume& v, float t_max, float& t_near) const {
        const btVector3& lo = v.Mins();
        const btVector3& hi = v.Maxs();
        float t0 = 0.0f, t1 = t_max;
        for (int i = 0; i < 3; ++i) {
            const float a = ((neg[i] ? hi : lo)[i] - o[i]) * inv[i];
            const float b = ((neg[i] ? lo : hi)[i] - o[i]) * inv[i];
            t0 = a > t0 ? a : t0;
            t1 = b < t1 ? b : t1;
        }
        t_near = t0;
        return t0 <= t1;
    }
};

inline void prefetch_children(const btDbvtNode* n) {
    if (n->isleaf()) {
        __builtin_prefetch(n->data);
    } else {
        __builtin_prefetch(n->childs[0]);
        __builtin_prefetch(n->childs[1]);
    }
}

// Tree rebuilds split top-down and pair up only the last few leaves
// bottom-up (that part costs the cube of its size).
constexpr int kBottomUpBelow = 16;

// Gap kept by the collision response between a non-kinematic body and what it rests on.
constexpr double kSkin = 1e-3;

struct Collect : btBroadphaseAabbCallback {
    std::vector<ColliderRec*>* out = nullptr;
    bool process(const btBroadphaseProxy* p) override {
        const auto* co = static_cast<const btCollisionObject*>(p->m_clientObject);
        out->push_back(static_cast<ColliderRec*>(co->getUserPointer()));
        return true;
    }
};

}  // namespace

struct PhysicsWorld::Impl {
    static btDefaultCollisionConstructionInfo small_pools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
        return info;
    }
    // Only the broadphase is used for queries; the pair cache stays empty.
    btDefaultCollisionConfiguration config{small_pools()};
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    // Ray casts walk one Bullet Dbvt per layer, so that a ray on the wall
    // layers never visits the floor tiles; leaves point at the records.
    btDbvt ray_trees[32];
    int ray_added[32] = {};  // leaves added to each ray tree by the running flush
    uint64_t static_epoch = 1;  // changes whenever a static collider joins, leaves, moves or changes

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;  // registration order
    std::unordered_map<uint64_t, std::vector<PhysicsRecord*>> by_object;
    size_t pending = 0;
    std::vector<ColliderRec*> dirty;
    std::vector<ColliderRec*> stale_moving;
    std::vector<ColliderRec*> joining;
    std::vector<Handle> moved;
    std::vector<ObjectData*> walk;
    std::unordered_set<uint64_t> overlapping, next_overlapping;
    uint32_t next_serial = 1;

    struct Event {
        float t;
        uint32_t sa, sb;
        Handle ca, cb;  // the two collider components
        Handle oa, ob;  // their objects
    };
    std::vector<Event> events;
    std::vector<ColliderRec*> found;
    std::vector<ColliderRec*> stale;
    struct Moving {
        ColliderRec* rec;
        Bounds box;  // swept over the step
    };
    std::vector<Moving> moving;
    std::vector<std::pair<const btDbvtNode*, float>> stack;

    Impl() {
        // No pair search: overlaps are asked for, never cached.
        broadphase.m_deferedcollide = true;
    }

    void candidates(const Bounds& b, std::vector<ColliderRec*>& out) {
        out.clear();
        Collect cb;
        cb.out = &out;
        broadphase.aabbTest(bt(b.min()), bt(b.max()), cb);
    }
};

// ---- components -----------------------------------------------------------------

RigidBody* Collider::attached_body() const {
    if (link_.record) {
        auto* r = static_cast<const ColliderRec*>(link_.record);
        return r->body ? r->body->rb : nullptr;
    }
    for (ObjectRef o = object(); !o.empty(); o = o.parent())
        if (auto b = o.get<RigidBody>(); !b.empty()) return b.get();
    return nullptr;
}

Bounds Collider::bounds() const { return phys::bounds_of(world_shape(*this)); }

void Collider::on_create() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add(*this);
}

void Collider::on_destroy() {
    if (link_.world) link_.world->remove(*this);
}

Collider::~Collider() {
    if (link_.world) link_.world->remove(*this);
}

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

namespace {

// The nearest body on the object or up its parents, from the registered records.
BodyRec* find_body(Engine& e, PhysicsWorld::Impl& I, ObjectData* od) {
    for (ObjectData* d = od; d; d = e.find_object_data(d->parent)) {
        auto it = I.by_object.find(key_of(d->self));
        if (it == I.by_object.end()) continue;
        for (PhysicsRecord* r : it->second)
            if (r->kind == PhysicsRecord::Kind::Body) return static_cast<BodyRec*>(r);
    }
    return nullptr;
}

void set_body(PhysicsWorld::Impl& I, ColliderRec& r, BodyRec* b) {
    if (r.body == b) return;
    ++I.static_epoch;
    r.near_epoch = 0;
    if (r.body) std::erase(r.body->attached, &r);
    r.body = b;
    if (b) b->attached.push_back(&r);
}

void queue(PhysicsWorld::Impl& I, ColliderRec& r) {
    if (r.queued || r.pending) return;
    r.queued = true;
    I.dirty.push_back(&r);
}

// Mirrors the record's shape (already in r.geo) into Bullet.
void update_bullet(PhysicsWorld::Impl& I, ColliderRec& r) {
    const phys::Shape& g = r.geo;
    const vec3 dims = g.kind == phys::Kind::Sphere ? vec3(g.radius) : g.half;
    std::unique_ptr<btCollisionShape> old;
    if (dims != r.shape_dims || !r.shape) {
        old = std::move(r.shape);
        if (g.kind == phys::Kind::Sphere) r.shape = std::make_unique<btSphereShape>(g.radius);
        else r.shape = std::make_unique<btBoxShape>(bt(g.half));
        r.shape_dims = dims;
        if (r.co) r.co->setCollisionShape(r.shape.get());
    }
    const btTransform tr(btQuaternion(g.rotation.x, g.rotation.y, g.rotation.z, g.rotation.w), bt(g.centre));
    const bool is_static = r.body == nullptr;
    const Bounds b = phys::bounds_of(g);
    const float pad = 1e-4f + 1e-6f * std::max(std::fabs(g.centre.x), std::max(std::fabs(g.centre.y), std::fabs(g.centre.z)));
    const btVector3 lo = bt(b.min() - vec3(pad)), hi = bt(b.max() + vec3(pad));
    // The ray tree of the object's layer.
    btDbvtVolume vol = btDbvtVolume::FromMM(lo, hi);
    const int layer = r.od->layer;
    if (r.ray_leaf && r.ray_layer != layer) {
        I.ray_trees[r.ray_layer].remove(r.ray_leaf);
        r.ray_leaf = nullptr;
    }
    if (!r.ray_leaf) {
        r.ray_leaf = I.ray_trees[layer].insert(vol, &r);
        r.ray_layer = layer;
        if (r.pending) ++I.ray_added[layer];
    } else if (is_static) {
        I.ray_trees[layer].update(r.ray_leaf, vol);
    } else {
        I.ray_trees[layer].update(r.ray_leaf, vol, btScalar(0.05));
    }
    if (!r.co) {
        r.co = std::make_unique<btCollisionObject>();
        r.co->setCollisionShape(r.shape.get());
        r.co->setUserPointer(&r);
        r.co->setWorldTransform(tr);
        r.co->setCollisionFlags(is_static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT);
        I.world.addCollisionObject(r.co.get());  // the shape's own box: tight enough for overlaps
        return;
    }
    r.co->setWorldTransform(tr);
    r.co->setCollisionFlags(is_static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT);
    // Static leaves stay tight (ray casts); moving ones may be fattened by the broadphase.
    if (is_static) I.broadphase.setAabbForceUpdate(r.co->getBroadphaseHandle(), lo, hi, &I.dispatcher);
    else I.broadphase.setAabb(r.co->getBroadphaseHandle(), lo, hi, &I.dispatcher);
}

void sync(PhysicsWorld::Impl& I, ColliderRec& r) {
    r.geo = world_shape(*r.col);
    note_fields(r);
    if (r.body) r.near_epoch = 0;
    else ++I.static_epoch;
    update_bullet(I, r);
    r.pending = false;
    r.bullet_stale = false;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& e, PhysicsSettings settings)
    : engine_(e), engine_id_(e.id()), settings_(settings), impl_(std::make_unique<Impl>()) {
    e.set_service<PhysicsWorld>(this);
    e.take_moved(impl_->moved);  // starts the engine's list of placement changes
    // Take in what the scene already holds (bodies first, so colliders attach).
    std::vector<Handle> todo;
    for (ObjectRef r : e.roots()) todo.push_back(r.handle());
    std::vector<Collider*> cols;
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
        r->col->link_.reset();
        if (!r->co) continue;
        if (btBroadphaseProxy* proxy = r->co->getBroadphaseHandle()) {
            static_cast<btDbvtProxy*>(proxy)->~btDbvtProxy();
            btAlignedFree(proxy);
            r->co->setBroadphaseHandle(nullptr);
        }
    }
    I.world.getCollisionObjectArray().clear();
    for (btDbvtProxy*& root : I.broadphase.m_stageRoots) root = nullptr;
    for (btDbvt& set : I.broadphase.m_sets) set.clear();
    for (auto& b : I.bodies) b->rb->link_.reset();
    I.colliders.clear();
    I.bodies.clear();
    // The engine may already be gone (it is usually destroyed first).
    if (detail::find_engine(engine_id_) == &engine_) {
        if (engine_.service<PhysicsWorld>() == this) engine_.set_service<PhysicsWorld>(nullptr);
        engine_.remove_system(this);
    }
}

size_t PhysicsWorld::collider_count() const { return impl_->colliders.size(); }
size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }
size_t PhysicsWorld::overlap_count() const { return impl_->overlapping.size(); }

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
        if (it->second.empty()) index.erase(it);
    }
}

void PhysicsWorld::add(Collider& c) {
    if (c.link_.world == this) return;
    if (c.link_.world) c.link_.world->remove(c);
    ObjectData* od = engine_.find_object_data(c.object().handle());
    if (!od || od->prototype || !c.alive()) return;
    Impl& I = *impl_;
    auto rec = enrol<ColliderRec>(c, *od, I.colliders.size());
    rec->col = &c;
    set_body(I, *rec, find_body(engine_, I, od));
    ++I.pending;
    I.colliders.push_back(std::move(rec));
}

void PhysicsWorld::remove(Collider& c) {
    if (c.link_.world != this) return;
    Impl& I = *impl_;
    auto* r = static_cast<ColliderRec*>(c.link_.record);
    c.link_.reset();
    ++I.static_epoch;
    if (r->co && !r->pending) I.world.removeCollisionObject(r->co.get());
    if (r->ray_leaf) I.ray_trees[r->ray_layer].remove(r->ray_leaf);
    if (r->pending) --I.pending;
    if (r->queued) std::erase(I.dirty, r);
    std::erase(I.stale_moving, r);
    set_body(I, *r, nullptr);
    unlist(*r);
    const size_t i = r->index;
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
    I.walk.clear();
    I.walk.push_back(od);
    while (!I.walk.empty()) {
        ObjectData* d = I.walk.back();
        I.walk.pop_back();
        if (auto it = I.by_object.find(key_of(d->self)); it != I.by_object.end())
            for (PhysicsRecord* p : it->second)
                if (p->kind == PhysicsRecord::Kind::Collider) {
                    auto& cr = static_cast<ColliderRec&>(*p);
                    set_body(I, cr, find_body(engine_, I, d));
                    queue(I, cr);
                }
        for (Handle ch : d->children)
            if (ObjectData* cd = engine_.find_object_data(ch)) I.walk.push_back(cd);
    }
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
    I.bodies.erase(I.bodies.begin() + long(i));
    for (size_t k = i; k < I.bodies.size(); ++k) I.bodies[k]->index = k;
}

void PhysicsWorld::object_destroyed(Engine&, ObjectRef o) {
    Impl& I = *impl_;
    auto it = I.by_object.find(key_of(o.handle()));
    if (it == I.by_object.end()) return;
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

namespace {

// Brings the Bullet world up to date with the scene: placements changed by
// game code, new colliders, colliders queued for a re-read.
void flush(Engine& e, PhysicsWorld::Impl& I) {
    e.take_moved(I.moved);
    for (Handle h : I.moved) {
        ObjectData* root = e.find_object_data(h);
        if (!root || root->prototype) continue;
        I.walk.clear();
        I.walk.push_back(root);
        while (!I.walk.empty()) {
            ObjectData* d = I.walk.back();
            I.walk.pop_back();
            if (auto it = I.by_object.find(key_of(d->self)); it != I.by_object.end())
                for (PhysicsRecord* p : it->second)
                    if (p->kind == PhysicsRecord::Kind::Collider) {
                        auto& cr = static_cast<ColliderRec&>(*p);
                        set_body(I, cr, find_body(e, I, d));  // the parent may have changed
                        queue(I, cr);
                    }
            for (Handle ch : d->children)
                if (ObjectData* cd = e.find_object_data(ch)) I.walk.push_back(cd);
        }
    }
    if (I.pending > 0) {
        // Leaves inserted one by one in placement order (row by row) make
        // deep trees and slow inserts; a fixed shuffle keeps both short.
        I.joining.clear();
        for (auto& r : I.colliders)
            if (r->pending) I.joining.push_back(r.get());
        std::shuffle(I.joining.begin(), I.joining.end(), std::minstd_rand(I.joining.size()));
        for (ColliderRec* r : I.joining) {
            set_body(I, *r, find_body(e, I, r->od));  // parents may have changed since it joined
            sync(I, *r);
        }
        I.joining.clear();
        // Many new leaves at once (a level placed): rebuild those ray trees,
        // so that ray walks stay short (the overlap tree does well enough as
        // inserted). A few more in a big tree are not worth it.
        auto worth = [](int added, int leaves) { return added >= 64 && added * 4 >= leaves; };
        for (int l = 0; l < 32; ++l) {
            if (worth(I.ray_added[l], I.ray_trees[l].m_leaves)) I.ray_trees[l].optimizeTopDown(kBottomUpBelow);
            I.ray_added[l] = 0;
        }
        I.pending = 0;
    }
    for (ColliderRec* r : I.dirty) {
        r->queued = false;
        sync(I, *r);
    }
    I.dirty.clear();
    if (!I.stale_moving.empty())
        std::erase_if(I.stale_moving, [&](ColliderRec* r) {
            if (!r->bullet_stale) return true;  // synced meanwhile
            if (!eligible(*r)) return false;
            update_bullet(I, *r);
            r->bullet_stale = false;
            return true;
        });
}

}  // namespace

bool PhysicsWorld::raycast(vec3 origin, vec3 dir, LayerMask mask, RayHit& out, float max_distance) {
    if (locked_) throw std::logic_error("PhysicsWorld::raycast: called while the world is stepping");
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !std::isfinite(len) || !finite(origin) || !(max_distance >= 0.0f) || mask.bits == 0) return false;
    const vec3 d = dir / len;
    Impl& I = *impl_;
    flush(engine_, I);

    // Longer rays than this cannot matter; keeping it finite lets the node
    // test use a huge finite slope for axes the ray does not move along.
    float best_t = std::min(max_distance, 1e20f);
    ColliderRec* best = nullptr;
    vec3 best_n(0.0f);
    RayBox ray;
    for (int i = 0; i < 3; ++i) {
        ray.o[i] = origin[i];
        ray.inv[i] = d[i] != 0.0f ? 1.0f / d[i] : 1e30f;
        ray.neg[i] = ray.inv[i] < 0.0f;
    }
    I.stale.clear();
    for (int layer = 0; layer < 32; ++layer) {
        if (!mask.has(layer)) continue;
        const btDbvt& tree = I.ray_trees[layer];
        float t_node = 0.0f;
        if (!tree.m_root || !ray.enters(tree.m_root->volume, best_t, t_node)) continue;
        const btDbvtNode* node = tree.m_root;
        I.stack.clear();
        // Nearest child first; a node that starts beyond the best hit is skipped.
        for (;;) {
            if (t_node <= best_t) {
                if (!node->isleaf()) {
                    const btDbvtNode* a = node->childs[0];
                    const btDbvtNode* b = node->childs[1];
                    float ta = 0.0f, tb = 0.0f;
                    const bool ha = ray.enters(a->volume, best_t, ta);
                    const bool hb = ray.enters(b->volume, best_t, tb);
                    // The next level is needed soon: start fetching it.
                    if (ha) prefetch_children(a);
                    if (hb) prefetch_children(b);
                    if (ha && hb) {
                        if (tb < ta) { std::swap(a, b); std::swap(ta, tb); }
                        I.stack.emplace_back(b, tb);
                        node = a;
                        t_node = ta;
                        continue;
                    }
                    if (ha || hb) {
                        node = ha ? a : b;
                        t_node = ha ? ta : tb;
                        continue;
                    }
                } else {
                    auto* r = static_cast<ColliderRec*>(node->data);
                    float t;
                    vec3 n;
                    // The shape first (it lives in the record), the flags only for a hit.
                    if (phys::ray_cast(r->geo, origin, d, best_t, t, n) && (t < best_t || !best || r->serial < best->serial)) {
                        const Collider& c = *r->col;
                        bool usable = c.alive() && c.enabled && !c.is_trigger && r->od->active_h;
                        if (usable && fields_changed(*r)) {  // resized since it was mirrored
                            r->geo = world_shape(c);
                            note_fields(*r);
                            I.stale.push_back(r);
                            usable = phys::ray_cast(r->geo, origin, d, best_t, t, n) &&
                                     (t < best_t || !best || r->serial < best->serial);
                        }
                        if (usable) {
                            best = r;
                            best_t = t;
                            best_n = n;
                        }
                    }
                }
            }
            if (I.stack.empty()) break;
            node = I.stack.back().first;
            t_node = I.stack.back().second;
            I.stack.pop_back();
        }
    }
    for (ColliderRec* r : I.stale) update_bullet(I, *r);
    if (!best) return false;
    out.point = origin + d * best_t;
    out.normal = best_n;
    out.distance = best_t;
    out.object = ObjectRef(best->obj);
    out.collider = best->col;
    return true;
}

void PhysicsWorld::fixed_step(Engine& e, float dt) {
    if (&e != &engine_) throw std::logic_error("PhysicsWorld::fixed_step: stepped by another engine");
    Impl& I = *impl_;
    locked_ = true;
    // A failure inside the step (it should not happen) is logged through the
    // engine's boundary; the step's contacts are then dropped.
    const bool stepped = e.guard("PhysicsWorld", "fixed_step", [&] {
        flush(e, I);

        // 1. Where every moving collider starts.
        for (auto& b : I.bodies) {
            b->motion = vec3(0.0f);
            for (ColliderRec* r : b->attached) {
                if (fields_changed(*r)) sync(I, *r);
                r->start = r->geo;
                r->motion = vec3(0.0f);
            }
        }

        // 2. Move the bodies.
        for (auto& bp : I.bodies) {
            BodyRec& b = *bp;
            RigidBody& rb = *b.rb;
            if (!rb.alive() || !rb.enabled || !b.od->active_h) continue;
            const ObjectRef o(b.obj);
            const vec3 from = o.position();
            vec3 to;
            if (rb.pending_.active) {
                to = rb.pending_.target;
                rb.pending_.active = false;
            } else {
                if (!rb.is_kinematic && rb.use_gravity) rb.velocity_ += settings_.gravity * dt;
                if (rb.velocity_ == vec3(0.0f)) continue;
                to = from + rb.velocity_ * dt;
            }
            if (!finite(to) || to == from) continue;
            if (!rb.is_kinematic) {
                // Collide and slide against solid static colliders.
                vec3 done(0.0f), rest = to - from;
                bool clipped = false;
                for (int pass = 0; pass < 4 && rest != vec3(0.0f); ++pass) {
                    float first = 1.0f;
                    vec3 normal(0.0f);
                    for (ColliderRec* r : b.attached) {
                        if (!eligible(*r) || r->col->is_trigger) continue;
                        const phys::Shape s = phys::translated(r->start, done);
                        I.candidates(merge(phys::bounds_of(s), phys::bounds_of(phys::translated(s, rest))), I.found);
                        for (ColliderRec* c : I.found) {
                            if (c->body || !eligible(*c) || c->col->is_trigger) continue;
                            const phys::SweepResult h = phys::sweep(s, rest, c->geo, kSkin);
                            float t = 2.0f;
                            if (h.at_start) {
                                if (glm::dot(rest, h.normal) < 0.0f) t = 0.0f;
                            } else if (h.touched) {
                                t = h.t_enter;
                            }
                            if (t < first) { first = t; normal = h.normal; }
                        }
                    }
                    if (first >= 1.0f) { done += rest; break; }
                    clipped = true;
                    done += rest * first;
                    rest *= 1.0f - first;
                    if (const float into = glm::dot(rest, normal); into < 0.0f) rest -= normal * into;
                    if (const float vin = glm::dot(rb.velocity_, normal); vin < 0.0f) rb.velocity_ -= normal * vin;
                }
                if (clipped) to = from + done;
                if (to == from) continue;
            }
            o.set_position(to);
            b.motion = to - from;
            for (ColliderRec* r : b.attached) {
                r->motion = b.motion;
                r->geo = phys::translated(r->start, b.motion);
                // Switched-off parts (a stack of collected cubes) are mirrored
                // into Bullet only when they take part again.
                if (eligible(*r)) {
                    update_bullet(I, *r);
                } else if (!r->bullet_stale) {
                    r->bullet_stale = true;
                    I.stale_moving.push_back(r);
                }
            }
        }

        // 3. New overlaps along the swept paths.
        I.next_overlapping.clear();
        I.events.clear();
        I.moving.clear();
        auto consider = [&](ColliderRec& a, ColliderRec& b, const phys::SweepResult& res) {
            const uint64_t key = pair_key(a.serial, b.serial);
            if (res.at_end) I.next_overlapping.insert(key);
            if (res.touched && !I.overlapping.count(key))
                I.events.push_back({res.t_enter, a.serial, b.serial, a.col->handle(), b.col->handle(), a.obj, b.obj});
        };
        for (auto& bp : I.bodies)
            for (ColliderRec* r : bp->attached) {
                if (!eligible(*r)) continue;
                const Bounds swept = merge(phys::bounds_of(r->start), phys::bounds_of(r->geo));
                I.moving.push_back({r, swept});
                const bool resting = r->motion == vec3(0.0f);
                if (!resting || r->near_epoch != I.static_epoch) {
                    I.candidates(swept, I.found);
                    r->near_static.clear();
                    for (ColliderRec* c : I.found)
                        if (!c->body) r->near_static.push_back({c, -1});
                    r->near_epoch = resting ? I.static_epoch : 0;
                }
                for (ColliderRec::Near& n : r->near_static) {
                    ColliderRec& c = *n.rec;
                    if (!eligible(c) || !(r->col->is_trigger || c.col->is_trigger)) continue;
                    if (!resting) {
                        consider(*r, c, phys::sweep(r->start, r->motion, c.geo));
                        continue;
                    }
                    // At rest against an unchanged static world the answer is the last one.
                    if (n.overlap < 0) n.overlap = phys::sweep(r->start, vec3(0.0f), c.geo).at_start ? 1 : 0;
                    phys::SweepResult res;
                    res.at_start = res.at_end = res.touched = n.overlap == 1;
                    consider(*r, c, res);
                }
            }
        // Moving against moving: sorted along x, only neighbours whose swept
        // boxes overlap are tested, with the motion of one relative to the other.
        std::sort(I.moving.begin(), I.moving.end(), [](const Impl::Moving& x, const Impl::Moving& y) {
            return x.box.min().x < y.box.min().x;
        });
        for (size_t i = 0; i < I.moving.size(); ++i) {
            const float end_x = I.moving[i].box.max().x;
            for (size_t j = i + 1; j < I.moving.size() && I.moving[j].box.min().x <= end_x; ++j) {
                ColliderRec* a = I.moving[i].rec;
                ColliderRec* b = I.moving[j].rec;
                if (a->body == b->body || !(a->col->is_trigger || b->col->is_trigger)) continue;
                if (!overlaps(I.moving[i].box, I.moving[j].box)) continue;
                if (b->serial < a->serial) std::swap(a, b);
                consider(*a, *b, phys::sweep(a->start, a->motion - b->motion, b->start));
            }
        }
        std::swap(I.overlapping, I.next_overlapping);
        // The only placement changes since the flush are the bodies moved
        // above, already mirrored: drop them from the engine's list.
        e.take_moved(I.moved);
        std::sort(I.events.begin(), I.events.end(), [](const Impl::Event& x, const Impl::Event& y) {
            if (x.t != y.t) return x.t < y.t;
            if (x.sa != y.sa) return x.sa < y.sa;
            return x.sb < y.sb;
        });
    });
    locked_ = false;
    if (!stepped) {
        I.events.clear();
        return;
    }

    // 4. Hand the new pairs out, in the order met. A handler may switch a
    //    later pair's collider off; that pair is then not reported.
    std::vector<Impl::Event> events;
    events.swap(I.events);
    for (const Impl::Event& ev : events) {
        auto usable = [&](Handle ch) {
            Component* c = e.find_component_ptr(ch);
            return c && c->is_active_and_enabled();
        };
        if (!usable(ev.ca) || !usable(ev.cb)) {
            I.overlapping.erase(pair_key(ev.sa, ev.sb));
            continue;
        }
        e.dispatch_trigger_enter(ObjectRef(ev.oa), ObjectRef(ev.ob));
    }
    if (I.events.empty()) I.events.swap(events);  // keep the buffer
}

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
