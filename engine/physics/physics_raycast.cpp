// Ray casts: one Bullet Dbvt per layer walked nearest child first, each leaf
// met by the exact shape test.
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <stdexcept>

namespace ss {

using namespace phys;

namespace {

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

}  // namespace ss
