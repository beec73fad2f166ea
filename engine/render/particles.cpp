/*
 * Turns playing effects into quads, working out each particle's place, size and alpha afresh from
 * its index and the effect's elapsed time. gather_particles walks the handles that
 * ParticleEffect::on_create enrolled and drops the dead ones. hash01 gives each particle the same
 * random values in every frame of a play, so it follows one smooth path although nothing about it
 * is stored.
 */
#include "engine/render/particles.h"

#include <cmath>

namespace ss {

namespace {
// A repeatable pseudo-random value in [0, 1) for particle i of an effect.
float hash01(uint32_t i, uint32_t salt) {
    uint32_t x = i * 0x9E3779B1u ^ (salt * 0x85EBCA77u + 0x165667B1u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    // 24 bits fit a float exactly, so the largest result stays just below 1.
    return float(x >> 8) / float(1u << 24);
}
}  // namespace

void gather_particles(Engine& e, std::vector<ParticleQuad>& out) {
    out.clear();
    std::vector<Handle>& list = e.module_state<ParticleEffectList>().effects;
    for (size_t k = 0; k < list.size();) {
        auto* fx = static_cast<ParticleEffect*>(e.find_component_ptr(list[k]));
        if (!fx) {
            // The last handle takes the dead one's place and k stays put, so the moved handle is
            // looked at next.
            list[k] = list.back();
            list.pop_back();
            continue;
        }
        ++k;
        if (!fx->enabled || !fx->playing()) continue;
        const ObjectData* d = e.find_object_data(fx->object().handle());
        if (!d || !d->active_h || d->prototype) continue;
        const vec3 origin = fx->object().position();
        const float t = fx->elapsed();
        // A duration of zero or less gives u = 1, where the alpha of all three kinds is 0 and no
        // quad is emitted.
        const float u = fx->duration > 0.0f ? std::clamp(t / fx->duration, 0.0f, 1.0f) : 1.0f;
        // The play count is mixed in so that a replay scatters its particles differently; within
        // one play the salt is constant.
        const uint32_t salt = uint32_t(fx->play_count()) * 7919u + fx->handle().index;
        for (int32_t i = 0; i < std::max(fx->count, 0); ++i) {
            const uint32_t n = uint32_t(i);
            const float r1 = hash01(n, salt), r2 = hash01(n, salt + 1), r3 = hash01(n, salt + 2);
            ParticleQuad q;
            q.colour = glm::mix(fx->colour, fx->colour2, r3);
            switch (fx->kind) {
            case ParticleKind::Burst: {
                const float az = r1 * 6.2831853f, el = 0.2f + 1.2f * r2;
                const vec3 dir(std::cos(az) * std::cos(el), std::sin(el), std::sin(az) * std::cos(el));
                const float v = fx->speed * (0.6f + 0.6f * r3);
                q.centre = origin + dir * v * t * (1.0f - 0.45f * u) + vec3(0.0f, -4.9f * t * t, 0.0f);
                q.size = fx->size * (1.0f - 0.8f * u);
                q.colour.a *= 1.0f - u * u;
                break;
            }
            case ParticleKind::Confetti: {
                const float drag = 2.2f;
                // Distance covered at a speed decaying as exp(-drag * t): with speed 10 and r1 = 0
                // it levels off near 8 / 2.2 = 3.6 units, after which the steady 2 * t below
                // brings the piece down.
                const float rise = fx->speed * (0.8f + 0.5f * r1) * (1.0f - std::exp(-drag * t)) / drag;
                const float az = r2 * 6.2831853f;
                const float spread = fx->speed * 0.35f * (0.3f + r3) * (1.0f - std::exp(-drag * t)) / drag;
                const float sway = 0.6f * std::sin(3.0f * t + r1 * 6.28f);
                q.centre = origin + vec3(std::cos(az) * spread + sway, rise - 2.0f * t, std::sin(az) * spread);
                q.size = fx->size;
                q.aspect = 0.5f;
                q.round = 0.0f;
                q.angle = r2 * 6.28f + t * (4.0f + 4.0f * r3);
                q.colour.a *= u > 0.8f ? (1.0f - u) / 0.2f : 1.0f;
                break;
            }
            case ParticleKind::Ring: {
                // 40 particles stand 9 degrees apart, each shifted by less than 0.3 of a step, so
                // they keep their order round the ring.
                const float az = 6.2831853f * (float(i) + 0.3f * r1) / float(std::max(fx->count, 1));
                const float radius = fx->speed * t * (1.0f - 0.35f * u);
                q.centre = origin + vec3(std::cos(az) * radius, 0.3f + 0.4f * r2, std::sin(az) * radius);
                q.size = fx->size * (1.0f - 0.5f * u);
                q.colour.a *= 1.0f - u;
                break;
            }
            }
            if (q.size > 0.0f && q.colour.a > 0.0f) out.push_back(q);
        }
    }
}

}  // namespace ss
