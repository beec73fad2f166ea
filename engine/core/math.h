// Maths types used across the engine: GLM vectors and quaternions, with the
// few conversions the game needs. Angles in the public API are degrees.
// World axes: +x right, +y up, +z forward. A positive angle about +y turns
// +z towards +x (0 faces forward, 90 right, 180 back, -90 left).
#pragma once

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <string_view>

namespace ss {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;
using mat4 = glm::mat4;
using Colour = glm::vec4;  // r, g, b, a in 0..1

inline const quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees, applied z, then x, then y
// (roll, pitch, yaw), the usual order for a character standing on y-up ground.
quat quat_from_euler(vec3 degrees);
// Euler angles in degrees (x, y, z) of a rotation, each in (-180, 180].
vec3 euler_from_quat(quat q);
// Rotation of `degrees` about the up axis.
quat quat_about_y(float degrees);

// Reads "#rrggbb" or "#rrggbbaa"; false (and `out` untouched) for anything else.
bool parse_hex_colour(std::string_view text, Colour& out);

struct Bounds {
    vec3 centre{0.0f};
    vec3 extent{0.0f};  // half size
    vec3 min() const { return centre - extent; }
    vec3 max() const { return centre + extent; }
};

}  // namespace ss
