// The built-in meshes, generated at start-up (no files): geometry only, no GL.
//
// Every mesh fits the unit box its name promises (see mesh_local_bounds in
// render_data.h) so a scale of (6, 1, 6) makes it one cell wide:
//   cube      rounded box [-0.5, 0.5]^3; its bevel is a fixed share of the
//             instance's world size (the vertex shader moves the corner
//             vertices), so long walls and thin cubes keep round edges
//   plane     1 x 1 on y = 0, facing +y        quad   1 x 1 on z = 0, facing -z
//   sphere    diameter 1                       cylinder, capsule  diameter 1, height 2
//   cone      base diameter 1, height 1, tip at +y
//   wedge     1 x 1 x 1, a ramp rising towards -z (points +z)
//   ring      flat washer, outer diameter 1, inner 0.6, height 1 (y in -0.5..0.5)
//   arrow     flat arrow in the unit box, pointing +z
//   turn      quarter-circle rail in the unit box joining the +z and -x sides
//   glyph0 .. glyph9, glyph_x   flat seven-segment digits and a times sign
//             lying in the xz plane (the top of the sign towards +z), a digit
//             0.6 wide and 1 tall: numbers painted on the board ("x3")
#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ss {

struct MeshVertex {
    vec3 position{0.0f};
    vec3 normal{0.0f, 1.0f, 0.0f};
    vec3 bevel{0.0f};  // rounded box: direction the vertex moves by the bevel radius (per unit of scale)
    vec2 uv{0.0f};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside (their normals' side)
    bool bevelled = false;          // the rounded box
    bool closed = false;            // a closed surface: from outside its back faces are never seen
};

// The names of the built-in meshes, in a fixed order (a mesh's id is its index).
const std::vector<std::string_view>& builtin_mesh_names();
// The id of a built-in mesh, or -1.
int builtin_mesh_id(std::string_view name);
// Generates a built-in mesh by id. Every mesh but `plane` and `quad` is closed.
MeshData make_builtin_mesh(int id);
// A plain unit box (12 triangles): the rounded box's stand-in in the shadow map.
MeshData make_plain_box();
// The stand-in the shadow map draws for a turned mesh (sphere, cylinder,
// capsule, cone, ring): the same shape with a third of its triangles or
// fewer (a map texel is larger than a screen pixel, and the casters are
// drawn again whenever the kept map is). Empty for the others: they are
// drawn as they are.
MeshData make_shadow_mesh(int id);
// The stand-in the scene draws for a turned mesh that covers few pixels:
// the same shape with 12 segments around (a twelve-sided outline is round
// to a pixel up to about 60 pixels across). Empty for the others.
MeshData make_far_mesh(int id);

}  // namespace ss
