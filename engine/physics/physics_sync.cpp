// Mirroring the scene into the Bullet world: records re-read from their
// components and placements, new colliders built in, the ray trees kept short.
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <random>

namespace ss::phys {

namespace {

// Tree rebuilds split top-down and pair up only the last few leaves
// bottom-up (that part costs the cube of its size).
constexpr int kBottomUpBelow = 16;

}  // namespace

Shape world_shape(const Collider& c) {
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

void mark_stale(PhysicsWorld::Impl& I, ColliderRec& r, bool rebind) {
    if (rebind) r.rebind = true;
    else r.bullet_stale = true;
    if (r.stale_listed) return;
    r.stale_listed = true;
    I.stale_moving.push_back(&r);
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
    ++I.mirror_reads;
    r.geo = world_shape(*r.col);
    note_fields(r);
    if (r.body) r.near_epoch = 0;
    else ++I.static_epoch;
    update_bullet(I, r);
    r.pending = false;
    r.bullet_stale = false;
}

void requeue_colliders_below(Engine& e, PhysicsWorld::Impl& I, ObjectData* root) {
    I.walk.clear();
    I.walk.push_back(root);
    while (!I.walk.empty()) {
        ObjectData* d = I.walk.back();
        I.walk.pop_back();
        if (auto it = I.by_object.find(key_of(d->self)); it != I.by_object.end())
            for (PhysicsRecord* p : it->second)
                if (p->kind == PhysicsRecord::Kind::Collider) {
                    auto& cr = static_cast<ColliderRec&>(*p);
                    if (!cr.pending && !eligible(cr)) {
                        mark_stale(I, cr, true);
                        continue;
                    }
                    set_body(I, cr, find_body(e, I, d));
                    cr.rebind = false;
                    queue(I, cr);
                }
        for (Handle ch : d->children)
            if (ObjectData* cd = e.find_object_data(ch)) I.walk.push_back(cd);
    }
}

void flush(Engine& e, PhysicsWorld::Impl& I) {
    e.take_moved(I.moved);
    for (Handle h : I.moved) {
        ObjectData* root = e.find_object_data(h);
        if (!root || root->prototype) continue;
        requeue_colliders_below(e, I, root);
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
            if (r->bullet_stale || r->rebind) {
                if (!eligible(*r)) return false;  // still off
                if (r->rebind) {
                    // Where the scene has it now, under its nearest body now.
                    set_body(I, *r, find_body(e, I, r->od));
                    r->rebind = false;
                    sync(I, *r);
                } else {
                    update_bullet(I, *r);  // r->geo followed its body's steps
                    r->bullet_stale = false;
                }
            }
            r->stale_listed = false;
            return true;
        });
}

}  // namespace ss::phys
