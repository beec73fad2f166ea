// The fixed step: the flush, then the stages of PhysicsWorld::Impl (where
// every moving collider starts, the bodies moved, the new overlaps along
// the swept paths), then the new pairs handed out.
#include "engine/physics/physics_internal.h"

#include <algorithm>
#include <stdexcept>

namespace ss {

using namespace phys;

void PhysicsWorld::Impl::start_step() {
    for (auto& b : bodies) {
        b->motion = vec3(0.0f);
        for (ColliderRec* r : b->attached) {
            if (fields_changed(*r)) sync(*this, *r);
            r->start = r->geo;
            r->motion = vec3(0.0f);
        }
    }
}

void PhysicsWorld::Impl::move_bodies(float dt, vec3 gravity) {
    for (auto& bp : bodies) {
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
            if (!rb.is_kinematic && rb.use_gravity) rb.velocity_ += gravity * dt;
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
                    candidates(merge(phys::bounds_of(s), phys::bounds_of(phys::translated(s, rest))), found);
                    for (ColliderRec* c : found) {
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
            if (eligible(*r)) update_bullet(*this, *r);
            else mark_stale(*this, *r, false);
        }
    }
}

void PhysicsWorld::Impl::find_overlaps() {
    next_overlapping.clear();
    events.clear();
    moving.clear();
    auto consider = [&](ColliderRec& a, ColliderRec& b, const phys::SweepResult& res) {
        const uint64_t key = pair_key(a.serial, b.serial);
        if (res.at_end) next_overlapping.insert(key);
        if (res.touched && !overlapping.count(key))
            events.push_back({res.t_enter, a.serial, b.serial, a.col->handle(), b.col->handle(), a.obj, b.obj});
    };
    for (auto& bp : bodies)
        for (ColliderRec* r : bp->attached) {
            if (!eligible(*r)) continue;
            const Bounds swept = merge(phys::bounds_of(r->start), phys::bounds_of(r->geo));
            moving.push_back({r, swept});
            const bool resting = r->motion == vec3(0.0f);
            if (!resting || r->near_epoch != static_epoch) {
                candidates(swept, found);
                r->near_static.clear();
                for (ColliderRec* c : found)
                    if (!c->body) r->near_static.push_back({c, -1});
                r->near_epoch = resting ? static_epoch : 0;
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
    std::sort(moving.begin(), moving.end(), [](const Moving& x, const Moving& y) {
        return x.box.min().x < y.box.min().x;
    });
    for (size_t i = 0; i < moving.size(); ++i) {
        const float end_x = moving[i].box.max().x;
        for (size_t j = i + 1; j < moving.size() && moving[j].box.min().x <= end_x; ++j) {
            ColliderRec* a = moving[i].rec;
            ColliderRec* b = moving[j].rec;
            if (a->body == b->body || !(a->col->is_trigger || b->col->is_trigger)) continue;
            if (!overlaps(moving[i].box, moving[j].box)) continue;
            if (b->serial < a->serial) std::swap(a, b);
            consider(*a, *b, phys::sweep(a->start, a->motion - b->motion, b->start));
        }
    }
    std::swap(overlapping, next_overlapping);
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (x.t != y.t) return x.t < y.t;
        if (x.sa != y.sa) return x.sa < y.sa;
        return x.sb < y.sb;
    });
}

void PhysicsWorld::fixed_step(Engine& e, float dt) {
    if (&e != &engine_) throw std::logic_error("PhysicsWorld::fixed_step: stepped by another engine");
    Impl& I = *impl_;
    locked_ = true;
    // A failure inside the step (it should not happen) is logged through the
    // engine's boundary; the step's contacts are then dropped.
    const bool stepped = e.guard("PhysicsWorld", "fixed_step", [&] {
        flush(e, I);
        I.start_step();
        I.move_bodies(dt, def_.gravity);
        I.find_overlaps();
        // The only placement changes since the flush are the bodies moved
        // above, already mirrored: drop them from the engine's list.
        e.take_moved(I.moved);
    });
    locked_ = false;
    if (!stepped) {
        I.events.clear();
        return;
    }

    // Hand the new pairs out, in the order met. A handler may switch a
    // later pair's collider off; that pair is then not reported.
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

}  // namespace ss
