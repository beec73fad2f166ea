// Particle quads of the playing effects, computed from each effect's time
// since play() (no per-particle state, so a paused or replayed effect needs
// no bookkeeping). No GL: the renderer draws the quads as camera-facing
// instanced billboards in one draw call.
#pragma once

#include "engine/render/render_data.h"

#include <vector>

namespace ss {

struct ParticleQuad {
    vec3 centre{0.0f};
    float size = 0.0f;      // world units
    Colour colour{1.0f};    // sRGB, alpha fades
    float angle = 0.0f;     // radians, in the view plane
    float aspect = 1.0f;    // width / height (confetti strips)
    float round = 1.0f;     // 1: soft round spark, 0: flat rectangle
};

// The effects that enrolled in this engine (ParticleEffect::on_create).
struct ParticleEffectList {
    std::vector<Handle> effects;
};

// Appends the quads of every shown, playing effect to `out` (cleared first).
void gather_particles(Engine& e, std::vector<ParticleQuad>& out);

}  // namespace ss
