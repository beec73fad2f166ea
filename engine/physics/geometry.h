// Exact shape tests of the collision world (internal to engine/physics).
//
// The broadphase (Bullet's Dbvt) only finds candidates; these functions give
// the answers: where a ray meets a box or a sphere, and when a shape moving
// in a straight line overlaps another one. Boxes are oriented (centre,
// rotation, half extents), spheres are a centre and a radius, all in world
// space. Ray distances are computed so that axis-aligned cases are exact in
// single precision (a face at x = 10 is met at exactly 10).
#pragma once

#include "engine/core/math.h"

namespace ss::phys {

enum class Kind { Box, Sphere };

struct Shape {
    Kind kind = Kind::Box;
    vec3 centre{0.0f};
    quat rotation = kIdentity;  // boxes only
    vec3 half{0.5f};            // boxes: half extents along the box's own axes
    float radius = 0.5f;        // spheres
};

// World axis-aligned box around the shape.
Bounds bounds_of(const Shape& s);
// The same shape moved by `d`.
Shape translated(Shape s, vec3 d);

// Ray from `origin` along unit `dir`: the distance t in [0, max_t] to the
// first surface point and the unit normal there. False when the ray misses,
// points away, or starts inside the shape.
bool ray_cast(const Shape& s, vec3 origin, vec3 dir, float max_t, float& t, vec3& normal);

// Two shapes overlap when they interpenetrate by more than kOverlapTolerance
// (touching faces do not count).
constexpr double kOverlapTolerance = 1e-4;

// Shape `a` moves by `motion` over the step (t from 0 to 1) while `b` stays.
struct SweepResult {
    bool at_start = false;   // overlapping at t = 0
    bool at_end = false;     // overlapping at t = 1
    bool touched = false;    // overlapping at some t in [0, 1]
    float t_enter = 0.0f;    // first t of the overlap in [0, 1] (when touched)
    vec3 normal{0.0f};       // unit direction from b towards a where they first meet
                             // (at_start: the direction that separates them soonest)
};
// `inflate` grows the overlap distance (negative: needs deeper overlap);
// the collision response uses a small positive value as a skin.
SweepResult sweep(const Shape& a, vec3 motion, const Shape& b, double inflate = -kOverlapTolerance);

}  // namespace ss::phys
