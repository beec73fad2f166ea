// The collision world: colliders, rigid bodies, ray casts and trigger enters,
// on a Bullet collision world (btCollisionWorld + btDbvtBroadphase; no
// dynamics world).
//
// Ownership. One PhysicsWorld per engine, created by whoever builds the
// engine's services; either of the two may be destroyed first:
//     auto world = std::make_shared<ss::PhysicsWorld>(engine);   // becomes the engine's service
//     engine.add_system(world.get());                           // steps it every fixed step
// Collider and RigidBody components join the engine's world when they are
// created in the scene (template prototypes never take part) and leave it
// when they are destroyed; a world made after the scene takes in what is
// there. The world owns only its Bullet objects, never components or objects.
//
// Colliders follow their object's world placement: position, rotation, and
// lossy scale times size. A collider takes part only while its component is
// enabled and its object active in the hierarchy; the enabled flag, the
// active flag and `is_trigger` are read at every query, and placements and
// layers changed by game code reach the world at the next step or ray cast
// (the engine lists what moved: Engine::take_moved). A collider is static
// when neither its object nor any parent carries a RigidBody; otherwise it
// moves with the nearest such body. Shape fields (center, size, radius) set
// right after adding the component count; a static collider's shape fields
// changed later take effect when its object moves or at refresh().
// A switched-off collider costs nothing when it moves (a stack of collected
// cubes riding on the character): it is read again, with its placement and
// its body as they are then, when it takes part once more.
//
// Ray casts return the nearest hit on the layers of a mask; of two hits at
// the same distance, the collider that joined first. Hit points are exact
// for boxes and spheres: Bullet's Dbvt trees (one per layer) find the
// candidates, and the shapes are intersected analytically, so a face at
// x = 10 is met at exactly 10. Trigger colliders never count as ray hits; a
// ray that starts inside a collider does not hit that collider.
//
// Fixed step (locked while it runs; no component code runs inside it):
//   1. placements changed by game code are mirrored;
//   2. each active, enabled body moves: to its move_position target if one
//      was asked for (the velocity is kept but not applied that step), else
//      by velocity x dt (gravity is added first for a non-kinematic body with
//      use_gravity). A non-kinematic body stops at solid (non-trigger) static
//      colliders and slides along them; a kinematic body goes where it is told;
//   3. every pair (trigger, other collider) with a rigid body on at least one
//      side that came to overlap during the step is found, along the whole
//      swept path, in the order met (a trigger passed through within one step
//      counts). Static with static never counts, nor two colliders of one
//      body. Touching faces are not an overlap.
// After the step the world unlocks and hands the new pairs out, in that
// order, through Engine::dispatch_trigger_enter(moving side, other side). A
// pair is reported once until the two separate (or one of them is switched
// off or deactivated as seen by a step) and meet again. A collider switched
// off by an earlier handler of the same step is not reported any more.
#pragma once

#include "engine/core/engine.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace ss {

class PhysicsWorld;
class RigidBody;

namespace detail {
struct PhysicsRecord;
// The tie between a component and its world; never copied with the component.
struct PhysicsLink {
    PhysicsWorld* world = nullptr;
    PhysicsRecord* record = nullptr;
    PhysicsLink() = default;
    PhysicsLink(const PhysicsLink&) {}
    PhysicsLink& operator=(const PhysicsLink&) { return *this; }
    void reset() { world = nullptr; record = nullptr; }
};
}  // namespace detail

// What a ray met. `object` is the object of the collider that was hit (its
// tag: object.tag(), its position: object.position()).
struct RayHit {
    vec3 point{0.0f};   // world point where the ray meets the collider
    vec3 normal{0.0f};  // unit surface normal there, facing the ray
    float distance = 0.0f;  // from the origin along the normalised direction
    ObjectRef object;
    Component* collider = nullptr;  // the BoxCollider or SphereCollider hit
};

enum class ColliderShape : int32_t { Box = 0, Sphere = 1 };

// Base of the collider shapes. `enabled` false switches the collider off.
class Collider : public Component {
public:
    vec3 center{0.0f};       // local offset of the shape from the object's origin
    bool is_trigger = false;  // a trigger volume: reports enters, never hit by rays

    ColliderShape shape() const { return shape_; }
    // The rigid body this collider moves with (own object or nearest parent); nullptr when static.
    RigidBody* attached_body() const;
    // World-space axis-aligned bounds of the shape under the object's current placement.
    Bounds bounds() const;
    // True while the collider is registered with a physics world.
    bool in_world() const { return link_.world != nullptr; }

    void on_create() override;
    void on_destroy() override;
    ~Collider() override;

protected:
    explicit Collider(ColliderShape s) : shape_(s) {}
    Collider(const Collider&) = default;
    Collider& operator=(const Collider&) = default;

private:
    friend class PhysicsWorld;
    ColliderShape shape_;
    detail::PhysicsLink link_;
};

// A box of `size` (local units, before the object's scale) around `center`.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(ColliderShape::Box) {}
    vec3 size{1.0f};
};

// A sphere of `radius` around `center`; the radius scales with the largest
// axis of the object's lossy scale.
class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(ColliderShape::Sphere) {}
    float radius = 0.5f;
};

// Makes the colliders of its object and of its children (down to the next
// body) move together. Kinematic bodies go exactly where they are moved;
// non-kinematic ones also stop at solid static colliders. A switched-off
// body (`enabled` false) or one on an inactive object is not moved.
class RigidBody : public Component {
public:
    bool is_kinematic = true;
    bool use_gravity = false;  // adds the world's gravity to a non-kinematic body's velocity

    // Asks the next fixed step to bring the body to world position `p`; the
    // trigger contacts along the way are found. The last request of a step wins.
    void move_position(vec3 p);
    bool has_pending_move() const { return pending_.active; }
    // Velocity in world units per second; applied every fixed step without a pending move.
    void set_velocity(vec3 v) { velocity_ = v; }
    vec3 velocity() const { return velocity_; }
    vec3 position() const { return object().position(); }  // the object's world position

    void on_create() override;
    void on_destroy() override;
    ~RigidBody() override;

    RigidBody() = default;
    RigidBody(const RigidBody&) = default;
    RigidBody& operator=(const RigidBody&) = default;

private:
    friend class PhysicsWorld;
    // A pending move belongs to this object's placement; copies start without one.
    struct PendingMove {
        bool active = false;
        vec3 target{0.0f};
        PendingMove() = default;
        PendingMove(const PendingMove&) {}
        PendingMove& operator=(const PendingMove&) { return *this; }
    };
    vec3 velocity_{0.0f};
    PendingMove pending_;
    detail::PhysicsLink link_;
};

struct PhysicsDef {
    vec3 gravity{0.0f, -9.81f, 0.0f};  // units per second squared
};

class PhysicsWorld : public System {
public:
    // Builds the Bullet world, makes it the engine's PhysicsWorld service and
    // takes in the colliders and bodies already in the scene. The caller adds
    // it as a system (engine.add_system) so that it steps.
    explicit PhysicsWorld(Engine& e, PhysicsDef def = {});
    // Leaves the engine (service and system) if the engine still exists.
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Nearest hit along `dir` (normalised inside) from `origin` on the layers
    // of `mask`, up to `max_distance` (no limit by default); triggers never
    // count. False, with `out` untouched, when nothing is hit or `dir` is zero
    // or not finite. Throws std::logic_error when called during the step.
    bool raycast(vec3 origin, vec3 dir, LayerMask mask, RayHit& out, float max_distance = INFINITY);

    void fixed_step(Engine&, float dt) override;
    void object_destroyed(Engine&, ObjectRef) override;

    // Re-reads every collider's shape fields and placement.
    void refresh();

    Engine& engine() const { return engine_; }
    const PhysicsDef& def() const { return def_; }
    void set_gravity(vec3 g) { def_.gravity = g; }
    bool locked() const { return locked_; }
    size_t collider_count() const;  // registered colliders (any state)
    size_t body_count() const;      // registered rigid bodies
    // Pairs currently overlapping (as of the last step).
    size_t overlap_count() const;
    // Times a collider's placement and fields were read from the scene and
    // mirrored (joins, moves by game code, refresh), since the world was made.
    uint64_t mirror_reads() const;

    // For components: joining and leaving (idempotent).
    void add(Collider& c);
    void remove(Collider& c);
    void add(RigidBody& b);
    void remove(RigidBody& b);

    struct Impl;

private:
    // Links a component to a new record of the world (list position `index`).
    template <class Rec, class C> std::unique_ptr<Rec> enrol(C& comp, ObjectData& od, size_t index);
    // Takes a record out of the by-object index.
    void unlist(detail::PhysicsRecord& r);

    Engine& engine_;
    uint32_t engine_id_;
    PhysicsDef def_;
    bool locked_ = false;
    std::unique_ptr<Impl> impl_;
};

// Registers BoxCollider, SphereCollider and RigidBody with their layout fields.
void register_physics_components(Registry& r);

}  // namespace ss
