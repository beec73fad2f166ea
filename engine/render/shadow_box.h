// Where the sun's shadow map lies: the orthographic box along the light
// that the map covers, and the map's texels a world box falls on.
//
// With a region (SceneLook::shadow_region, which the level sets to the
// ground its camera can see) the box is that region seen along the light,
// plus kCastersAbove world units towards the sun, and stays put while the
// region does: camera moves leave the kept map alone. A region larger than
// the map can cover at kMinTexelsPerUnit texels per world unit is covered
// by a window of that size around what the camera sees (within
// SceneLook::shadow_reach), which moves, in steps of an eighth of its
// side, only when the camera's view leaves it. Without a region the box
// fits what the camera sees within the reach, clipped to `scene` (what was
// drawn last frame), centred on whole texels so that edges do not crawl.
// Internal to the renderer; no GL here.
#pragma once

#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"

#include <array>

namespace ss {

struct LightBox {
    mat4 view_proj{1.0f};
    float depth_range = 1.0f;  // world units between its near and far planes
    float texel = 1.0f;        // world units per texel of the map
};

class ShadowBox {
public:
    static constexpr float kMinTexelsPerUnit = 2.0f;
    static constexpr float kCastersAbove = 80.0f;

    // The box for this frame, for a map of `texels` squared.
    const LightBox& fit(const CameraPose& cam, float aspect, const SceneLook& look, const Bounds& scene, int texels);
    const LightBox& box() const { return box_; }

private:
    LightBox box_;
    bool windowed_ = false;
    vec2 window_lo_{0.0f}, window_hi_{0.0f};
};

// Texels (x0, y0, x1, y1) of an n x n map under `light_vp` that `b` covers,
// with a margin of two texels, clipped to the map (empty when x0 >= x1).
using TexelRect = std::array<int, 4>;
TexelRect texel_rect(const mat4& light_vp, const Bounds& b, int n);
TexelRect rect_union(const TexelRect& a, const TexelRect& b);
inline bool rect_empty(const TexelRect& r) { return r[0] >= r[2] || r[1] >= r[3]; }

}  // namespace ss
