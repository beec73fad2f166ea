#include "engine/physics/physics.h"

#include <stdexcept>

namespace ss {

struct PhysicsWorld::Impl {};

RigidBody* Collider::attached_body() const { return nullptr; }
Bounds Collider::bounds() const { return {}; }
void Collider::on_create() {}
void Collider::on_destroy() {}
Collider::~Collider() = default;

void RigidBody::move_position(vec3 p) { pending_.active = true; pending_.target = p; }
void RigidBody::on_create() {}
void RigidBody::on_destroy() {}
RigidBody::~RigidBody() = default;

PhysicsWorld::PhysicsWorld(Engine& e, PhysicsSettings s) : engine_(e), engine_id_(e.id()), settings_(s), impl_(std::make_unique<Impl>()) {
    e.set_service<PhysicsWorld>(this);
}
PhysicsWorld::~PhysicsWorld() = default;
bool PhysicsWorld::raycast(vec3, vec3, LayerMask, RayHit&, float) { return false; }
void PhysicsWorld::fixed_step(Engine&, float) {}
void PhysicsWorld::object_destroyed(Engine&, ObjectRef) {}
void PhysicsWorld::refresh() {}
size_t PhysicsWorld::collider_count() const { return 0; }
size_t PhysicsWorld::body_count() const { return 0; }
size_t PhysicsWorld::overlap_count() const { return 0; }
void PhysicsWorld::add(Collider&) {}
void PhysicsWorld::remove(Collider&) {}
void PhysicsWorld::add(RigidBody&) {}
void PhysicsWorld::remove(RigidBody&) {}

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
        .field("is_kinematic", &RigidBody::is_kinematic)
        .field("use_gravity", &RigidBody::use_gravity);
}

}  // namespace ss
