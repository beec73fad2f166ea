/*
 * Computes the light's orthographic matrix for the shadow map and finds which texels a world box
 * covers under such a matrix. fit gathers light-space bounds from the camera's view, the region or
 * a window inside the region, then squares, pads and snaps them in one shared ending. The window
 * is kept between calls, so the result can depend on earlier frames as well as on the arguments.
 */
#include "engine/render/shadow_box.h"

#include <algorithm>
#include <cmath>

namespace ss {

namespace {

// Looks from the world origin, so light space only rotates the world and its coordinates do not
// shift with the camera. Larger z lies nearer the sun. The direction must not be zero.
mat4 light_view(vec3 light_dir) {
    const vec3 l = glm::normalize(light_dir);
    // lookAt breaks down when up is parallel to the view direction, so a nearly vertical light
    // takes another axis.
    const vec3 up = std::abs(l.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    return glm::lookAt(vec3(0.0f), l, up);
}

// Light-space bounds of a world box.
void box_in(const mat4& view, const Bounds& b, vec3& lo, vec3& hi) {
    lo = vec3(1e30f);
    hi = vec3(-1e30f);
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks a side on one axis: i = 5 gives +x, -y, +z. All eight corners are
        // needed because the box is turned in light space.
        const vec3 c = b.centre + b.extent * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const vec3 q = vec3(view * vec4(c, 1.0f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
}

// Light-space bounds of what the camera sees up to `reach`.
void view_in(const mat4& view, const CameraPose& cam, float aspect, float reach, vec3& lo, vec3& hi) {
    // Never nearer than the near plane, even with a tiny reach.
    const float far_d = std::max(std::min(cam.far_clip, reach), cam.near_clip);
    const float t = std::tan(glm::radians(cam.field_of_view) * 0.5f);
    const vec3 f = cam.rotation * vec3(0, 0, 1), u = cam.rotation * vec3(0, 1, 0), r = cam.rotation * vec3(1, 0, 0);
    lo = vec3(1e30f);
    hi = vec3(-1e30f);
    for (float d : {cam.near_clip, far_d})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const vec3 p = cam.position + f * d + r * (sx * t * aspect * d) + u * (sy * t * d);
                const vec3 q = vec3(view * vec4(p, 1.0f));
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
}

}  // namespace

const LightBox& ShadowBox::fit(const CameraPose& cam, float aspect, const SceneLook& look, const Bounds& scene, int texels) {
    texels = std::max(texels, 1);
    const mat4 view = light_view(look.light_direction);
    vec3 lo, hi;
    const Bounds& region = look.shadow_region;
    if (region.extent == vec3(0.0f)) {
        // Dropping the window here makes a later oversized region place a new one.
        windowed_ = false;
        view_in(view, cam, aspect, look.shadow_reach, lo, hi);
        if (scene.extent != vec3(0.0f)) {
            vec3 slo, shi;
            box_in(view, scene, slo, shi);
            // x and y are intersected but z is widened to both ranges, so a caster outside the
            // view but in line with the sun keeps its shadow.
            lo = vec3(std::max(lo.x, slo.x), std::max(lo.y, slo.y), std::min(lo.z, slo.z));
            hi = vec3(std::min(hi.x, shi.x), std::min(hi.y, shi.y), std::max(hi.z, shi.z));
            // The view misses the scene entirely, so the box covers the whole scene rather than
            // turning inside out.
            if (lo.x >= hi.x || lo.y >= hi.y) { lo = slo; hi = shi; }
        }
    } else {
        box_in(view, region, lo, hi);
        // The widest side at the minimum density: 2048 texels at 2 per unit cover 1024 units.
        const float cap = float(texels) / kMinTexelsPerUnit;
        if (std::max(hi.x - lo.x, hi.y - lo.y) <= cap) {
            windowed_ = false;
        } else {
            vec3 vlo, vhi;
            view_in(view, cam, aspect, look.shadow_reach, vlo, vhi);
            vlo = glm::max(vlo, lo);
            vhi = glm::min(vhi, hi);
            // The view misses the region, so its bounds collapse to a point at the region's
            // middle.
            if (vlo.x >= vhi.x || vlo.y >= vhi.y) vlo = vhi = (lo + hi) * 0.5f;
            const bool inside = windowed_ && vlo.x >= window_lo_.x && vlo.y >= window_lo_.y && vhi.x <= window_hi_.x &&
                                vhi.y <= window_hi_.y;
            if (!inside) {
                const float side = std::max({cap, vhi.x - vlo.x, vhi.y - vlo.y});
                // Coarse steps keep the window from following small moves. With a side of 1024 the
                // step is 128, and a centre at 300 rounds to 256, giving -256 to 768.
                const float step = side / 8.0f;
                const vec2 c = glm::round((vec2(vlo) + vec2(vhi)) * 0.5f / step) * step;
                window_lo_ = c - side * 0.5f;
                window_hi_ = c + side * 0.5f;
                windowed_ = true;
            }
            lo = vec3(window_lo_, lo.z);
            hi = vec3(window_hi_, hi.z);
        }
    }
    // Casters between the sun and the box (the character's stack, tall pieces).
    hi.z += kCastersAbove;
    // Square, with one spare unit per side to absorb the snap below, which shifts the centre by
    // less than a texel.
    const float size = std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f;
    const float texel = size / float(texels);
    const vec2 centre = glm::floor((vec2(lo) + vec2(hi)) * 0.5f / texel) * texel;
    // ortho takes distances along -z, so the signs flip: z from -10 to 90 gives near -90, far 12
    // and a depth range of 102.
    const float near_z = -hi.z, far_z = -lo.z + 2.0f;
    box_.view_proj = glm::ortho(centre.x - size * 0.5f, centre.x + size * 0.5f, centre.y - size * 0.5f, centre.y + size * 0.5f,
                                near_z, far_z) * view;
    box_.depth_range = far_z - near_z;
    box_.texel = texel;
    return box_;
}

TexelRect texel_rect(const mat4& light_vp, const Bounds& b, int n) {
    vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const vec3 c = b.centre + b.extent * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const vec4 q = light_vp * vec4(c, 1.0f);
        const vec2 t = (vec2(q) / q.w * 0.5f + 0.5f) * float(n);
        lo = glm::min(lo, t);
        hi = glm::max(hi, t);
    }
    // Clamped while still a float, so a huge box cannot overflow the int. A box wholly past one
    // edge gets equal ends there, which rect_empty reports as empty.
    auto clip = [n](float v) { return int(std::clamp(v, 0.0f, float(n))); };
    // Rounds outwards before adding the margin: 10.3 to 12.6 becomes 8 to 15.
    return {clip(std::floor(lo.x) - 2.0f), clip(std::floor(lo.y) - 2.0f), clip(std::ceil(hi.x) + 2.0f), clip(std::ceil(hi.y) + 2.0f)};
}

TexelRect rect_union(const TexelRect& a, const TexelRect& b) {
    // An empty rectangle must not take part, or {0, 0, 0, 0} would stretch the result to the map's
    // corner. Otherwise the result is the bounding rectangle, which may include texels of neither.
    if (rect_empty(a)) return b;
    if (rect_empty(b)) return a;
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

}  // namespace ss
