// The collision world's insides, shared by its source files (internal to
// engine/physics):
//   physics.cpp          components, the world's life, joining and leaving
//   physics_sync.cpp     mirroring the scene into Bullet (flush)
//   physics_raycast.cpp  ray casts
//   physics_step.cpp     the stages of the fixed step
// Every collider and body of the world has a record; the records, the Bullet
// objects and the step's working lists live in PhysicsWorld::Impl.
#pragma once

#include "engine/physics/physics.h"

#include "engine/physics/geometry.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

namespace phys {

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
    // Switched off while it moved (a stack of collected cubes); it is listed
    // in stale_moving and mirrored again when it takes part:
    bool bullet_stale = false;  // moved by its body's steps: `geo` follows, Bullet has the old place
    bool rebind = false;        // moved by game code: place and body are looked up again
    bool stale_listed = false;  // in stale_moving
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

inline uint64_t key_of(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }

inline uint64_t pair_key(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

inline btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }

inline bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The collider's shape under its object's current world placement.
Shape world_shape(const Collider& c);
// Whether the collider's shape fields differ from those last mirrored; note_fields records them.
bool fields_changed(const ColliderRec& r);
void note_fields(ColliderRec& r);

// Takes part in queries and steps: alive, enabled, on an active object.
inline bool eligible(const ColliderRec& r) {
    const Collider& c = *r.col;
    return c.alive() && c.enabled && r.od->active_h;
}

inline Bounds merge(const Bounds& a, const Bounds& b) {
    const vec3 lo = glm::min(a.min(), b.min()), hi = glm::max(a.max(), b.max());
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

inline bool overlaps(const Bounds& a, const Bounds& b) {
    const vec3 d = glm::abs(a.centre - b.centre), e = a.extent + b.extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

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

}  // namespace phys

struct PhysicsWorld::Impl {
    using ColliderRec = phys::ColliderRec;
    using BodyRec = phys::BodyRec;
    using Collect = phys::Collect;
    using PhysicsRecord = detail::PhysicsRecord;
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
    uint64_t mirror_reads = 0;  // sync() calls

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
        broadphase.aabbTest(phys::bt(b.min()), phys::bt(b.max()), cb);
    }

    // The stages of the fixed step (physics_step.cpp), after the flush:
    // where every moving collider starts, the bodies moved, the new overlaps
    // along the swept paths (into `events`, in the order met).
    void start_step();
    void move_bodies(float dt, vec3 gravity);
    void find_overlaps();
};

namespace phys {

// The nearest body on the object or up its parents, from the registered records.
BodyRec* find_body(Engine& e, PhysicsWorld::Impl& I, ObjectData* od);
// Attaches the collider to body `b` (nullptr: static).
void set_body(PhysicsWorld::Impl& I, ColliderRec& r, BodyRec* b);
// Lists the collider for a re-read at the next flush.
void queue(PhysicsWorld::Impl& I, ColliderRec& r);
// Every collider on `root` or below it: attached to its nearest body again
// (a parent or a body may have changed) and listed for a re-read. Switched-off
// ones are only marked (mark_stale), so that a stack of them costs no
// re-read on each move.
void requeue_colliders_below(Engine& e, PhysicsWorld::Impl& I, ObjectData* root);
// Notes that a switched-off collider moved (by its body, or by game code:
// `rebind`) and lists it for a re-read once it takes part again.
void mark_stale(PhysicsWorld::Impl& I, ColliderRec& r, bool rebind);
// Mirrors the record's shape (already in r.geo) into Bullet.
void update_bullet(PhysicsWorld::Impl& I, ColliderRec& r);
// Re-reads the collider's placement and fields and mirrors them.
void sync(PhysicsWorld::Impl& I, ColliderRec& r);
// Brings the Bullet world up to date with the scene: placements changed by
// game code, new colliders, colliders queued for a re-read.
void flush(Engine& e, PhysicsWorld::Impl& I);

}  // namespace phys

}  // namespace ss
