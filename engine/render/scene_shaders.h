// Shader bodies of the scene passes (the version line comes from
// gl::shader_prelude). GLSL ES 3.00 compatible: no features beyond it.
#pragma once

namespace ss::shaders {

// The scene pass: the instance transform with the rounded box's bevel, a
// fixed share of the instance's world size. What is the same for every
// vertex of an instance (its inverse scale, the bevel radius, its linear
// colour) comes worked out with the instance: a software rasteriser runs
// this for every vertex, and that is most of its time on a board.
inline const char* kSceneVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_bevel;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
layout(location = 8) in vec4 i_colour;
layout(location = 9) in vec4 i_params;
layout(location = 10) in vec4 i_shape;  // 1 / scale (x, y, z), bevel radius
uniform mat4 u_view_proj;
uniform mat4 u_light_vp;
uniform int u_bevelled;  // 1: the rounded box
uniform float u_normal_offset;  // world units along the normal where the shadow map is read
out vec3 v_world;
out vec3 v_normal;
flat out vec4 v_colour;   // linear colour, alpha
out vec2 v_uv;
out vec4 v_light_pos;
flat out vec3 v_params;   // emission, tile size, matte
void main() {
    mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
    // a_bevel is zero but on the rounded box; its normals are the rounded
    // surface's, others' are made world normals by the inverse scale twice.
    vec3 local = a_pos + a_bevel * (i_shape.w * i_shape.xyz);
    vec3 n = u_bevelled == 1 ? a_normal * i_shape.xyz : a_normal * i_shape.xyz * i_shape.xyz;
    vec4 world = model * vec4(local, 1.0);
    v_world = world.xyz;
    v_normal = mat3(model) * n;
    v_colour = i_colour;
    v_uv = a_uv;
    v_params = i_params.xyz;
    // Read a little off the surface: no surface shadows itself (acne).
    v_light_pos = u_light_vp * vec4(world.xyz + normalize(v_normal) * u_normal_offset, 1.0);
    gl_Position = u_view_proj * world;
}
)";

// The shadow pass: positions only. A rounded box is drawn as a plain box
// (u_bevelled 2) with its sides and top pulled in to where the rounded edges
// pass at 45 degrees, so no rounded edge lies inside it (and shadows itself).
inline const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec3 a_bevel;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
layout(location = 10) in vec4 i_shape;
uniform mat4 u_view_proj;
uniform int u_bevelled;
void main() {
    vec3 local = a_pos + a_bevel * (i_shape.w * i_shape.xyz);
    if (u_bevelled == 2) {
        local = a_pos * (vec3(1.0) - 2.0 * 0.2929 * i_shape.w * i_shape.xyz);
        local.y = a_pos.y < 0.0 ? a_pos.y : local.y;
    }
    gl_Position = u_view_proj * (mat4(i_m0, i_m1, i_m2, i_m3) * vec4(local, 1.0));
}
)";

inline const char* kSceneFragment = R"(
in vec3 v_world;
in vec3 v_normal;
flat in vec4 v_colour;
in vec2 v_uv;
in vec4 v_light_pos;
flat in vec3 v_params;
uniform vec3 u_light_dir;
uniform vec3 u_light_colour;
uniform vec3 u_sky_colour;
uniform vec3 u_ground_colour;
uniform float u_ambient;
uniform float u_shadow_strength;
uniform vec3 u_camera;
uniform vec3 u_fog_colour;
uniform vec2 u_fog;
uniform int u_shadows;
uniform float u_shadow_bias;  // depth units of the map
uniform highp sampler2DShadow u_shadow;
uniform highp sampler2DShadow u_moving_shadow;  // the moving casters alone, over a window of u_shadow
uniform vec4 u_moving_window;  // that window in u_shadow's coordinates: lower corner, 1 / size
uniform sampler2D u_tex;
uniform int u_textured;
out vec4 frag;
float sun_visible() {
    if (u_shadows == 0) return 1.0;
    vec3 p = v_light_pos.xyz / v_light_pos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // One fetch: the map's linear filter compares the four nearest texels
    // and blends the results, a 2x2 filter with soft edges.
    float z = p.z - u_shadow_bias;
    float lit = texture(u_shadow, vec3(p.xy, z));
    vec2 q = (p.xy - u_moving_window.xy) * u_moving_window.zw;
    if (q.x > 0.0 && q.y > 0.0 && q.x < 1.0 && q.y < 1.0) lit = min(lit, texture(u_moving_shadow, vec3(q, z)));
    return lit;
}
void main() {
    vec3 n = normalize(v_normal);
    vec3 base = v_colour.rgb;
    if (u_textured == 1) {
        vec3 t = texture(u_tex, v_uv).rgb;
        base *= pow(t, vec3(2.2));
    }
    if (v_params.y > 0.0 && n.y > 0.5) {
        // Hairline joints between floor tiles, on the cell edges.
        vec2 g = abs(fract(v_world.xz / v_params.y) - 0.5) * v_params.y;
        float line = min(g.x, g.y);
        float w = max(fwidth(line), 1e-4);
        base *= mix(0.8, 1.0, smoothstep(0.04, 0.04 + 1.5 * w, line));
    }
    vec3 l = -normalize(u_light_dir);
    float ndl = max(dot(n, l), 0.0);
    float direct = 1.0;
    // The shadow takes away u_shadow_strength of what a lit top face gets.
    float k = clamp(u_shadow_strength * (u_ambient + direct) / direct, 0.0, 1.0);
    float sun = mix(1.0 - k, 1.0, sun_visible());
    vec3 hemi = mix(u_ground_colour, u_sky_colour, n.y * 0.5 + 0.5) * u_ambient;
    vec3 v = normalize(u_camera - v_world);
    vec3 h = normalize(l + v);
    float shine = max(dot(n, h), 0.0);
    shine *= shine; shine *= shine; shine *= shine; shine *= shine; shine *= shine;  // ^32
    vec3 c = base * (hemi + u_light_colour * ndl * direct * sun) + u_light_colour * (shine * 0.18 * sun * (1.0 - v_params.z)) + base * v_params.x;
    // Fog per pixel: big planes reach far, so their corners say nothing about their middle.
    c = mix(c, u_fog_colour, smoothstep(u_fog.x, u_fog.y, length(v_world - u_camera)) * 0.85);
    // A soft shoulder (bright floors keep their tone instead of clipping to
    // white) and back to sRGB: (1 - exp(-1.5 c))^(1 / 2.2), as a ratio of
    // square-root terms within one 8-bit level of it (an exp and a pow per
    // channel cost a software rasteriser more than the rest of the light).
    c = clamp(c, 0.0, 4.4);
    vec3 s = sqrt(c), cs = c * s;
    c = (1.5635 * s - 0.1162 * c + 0.7108 * cs) / (1.0 + 0.6138 * s + 0.1035 * c + 0.7108 * cs);
    frag = vec4(clamp(c, 0.0, 1.0), v_colour.a);
}
)";

inline const char* kShadowFragment = R"(
out vec4 frag;
void main() { frag = vec4(1.0); }
)";

// The sky: one triangle over the screen at the far plane, drawn after the
// opaque scene with the depth test, so it shades only what the scene left.
inline const char* kSkyVertex = R"(
out float v_y;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_y = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline const char* kSkyFragment = R"(
in float v_y;
uniform vec3 u_top;
uniform vec3 u_horizon;
out vec4 frag;
void main() { frag = vec4(mix(u_horizon, u_top, pow(clamp(v_y, 0.0, 1.0), 0.8)), 1.0); }
)";

inline const char* kParticleVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_centre;   // xyz, size
layout(location = 2) in vec4 i_colour;
layout(location = 3) in vec4 i_shape;    // angle, aspect, round
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_colour;
out float v_round;
void main() {
    float c = cos(i_shape.x), s = sin(i_shape.x);
    vec2 k = vec2(a_corner.x * i_shape.y, a_corner.y);
    k = vec2(c * k.x - s * k.y, s * k.x + c * k.y) * i_centre.w;
    vec3 world = i_centre.xyz + u_right * k.x + u_up * k.y;
    v_corner = a_corner * 2.0;
    v_colour = i_colour;
    v_round = i_shape.z;
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

inline const char* kParticleFragment = R"(
in vec2 v_corner;
in vec4 v_colour;
in float v_round;
out vec4 frag;
void main() {
    float a = mix(1.0, 1.0 - smoothstep(0.4, 1.0, length(v_corner)), v_round);
    frag = vec4(v_colour.rgb, v_colour.a * a);
}
)";

}  // namespace ss::shaders
