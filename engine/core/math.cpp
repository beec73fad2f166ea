/*
 * Converts between Euler degrees and quaternions in one fixed order, and parses hex colours.
 * euler_from_quat undoes quat_from_euler by reading the angles back out of the rotation matrix, so
 * the two must change together.
 */
#include "engine/core/math.h"

#include <cmath>

namespace ss {

quat quat_from_euler(vec3 d) {
    const vec3 r = glm::radians(d);
    const quat qx = glm::angleAxis(r.x, vec3(1, 0, 0));
    const quat qy = glm::angleAxis(r.y, vec3(0, 1, 0));
    const quat qz = glm::angleAxis(r.z, vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

vec3 euler_from_quat(quat q) {
    // Inverse of qy * qx * qz: the rotation matrix R = Ry Rx Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; R[1][2] (row 1, col 2) = -sin(x)
    const float sx = -m[2][1];
    float x, y, z;
    // Near 90 degrees of pitch cos(x) approaches zero and both atan2 calls below lose their
    // arguments, so y and z can no longer be told apart.
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // looking straight up or down: fold z into y
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // Only y - z survives looking one way, y + z the other: (90, 30, 10) comes back as (90,
        // 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    vec3 deg = glm::degrees(vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // Keeps the range half-open: -180 becomes 180.
        if (deg[i] <= -180.0f) deg[i] += 360.0f;
        if (std::fabs(deg[i]) < 1e-5f) deg[i] = 0.0f;
    }
    return deg;
}

bool parse_hex_colour(std::string_view s, Colour& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 1, k = 0; i + 1 < s.size(); i += 2, ++k) {
        const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "#ff8000" gives 1, 0.502, 0 and keeps the default alpha of 1.
        v[k] = float(hi * 16 + lo) / 255.0f;
    }
    out = Colour(v[0], v[1], v[2], v[3]);
    return true;
}

quat quat_about_y(float degrees) {
    return glm::angleAxis(glm::radians(degrees), vec3(0, 1, 0));
}

}  // namespace ss
