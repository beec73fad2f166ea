/*
 * Turns a fraction of time into a fraction of the way through a table of plain functions. ease()
 * handles both ends and bad input first, so the curves it calls see only values strictly between 0
 * and 1. The name lookups use the same table, whose order must match the Ease enumerators.
 */
#include "engine/anim/easing.h"

#include <cmath>
#include <numbers>

namespace ss {

namespace {

struct Curve {
    const char* name;
    float (*f)(float);
};

float quad_in(float t) { return t * t; }
float quad_out(float t) { const float u = 1.0f - t; return 1.0f - u * u; }
// Two half-size parabolas meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float quad_in_out(float t) { return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t); }
float cubic_in(float t) { return t * t * t; }
float cubic_out(float t) { const float u = 1.0f - t; return 1.0f - u * u * u; }
float cubic_in_out(float t) {
    // The factor 4 makes the halves meet, as 4 * 0.5^3 = 0.5. The quartic needs 8 for the same
    // reason.
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = 1.0f - t;
    return 1.0f - 4.0f * u * u * u;
}
float quart_in(float t) { return t * t * t * t; }
float quart_out(float t) { const float u = 1.0f - t; return 1.0f - u * u * u * u; }
float quart_in_out(float t) {
    if (t < 0.5f) return 8.0f * t * t * t * t;
    const float u = 1.0f - t;
    return 1.0f - 8.0f * u * u * u * u;
}
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
// kHalfPi is rounded, so its cosine need not be exactly 0; the test pins the end to 1.
float sine_in(float t) { return t >= 1.0f ? 1.0f : 1.0f - std::cos(t * kHalfPi); }
float sine_out(float t) { return t >= 1.0f ? 1.0f : std::sin(t * kHalfPi); }
float sine_in_out(float t) { return t >= 1.0f ? 1.0f : 0.5f * (1.0f - std::cos(t * std::numbers::pi_v<float>)); }
float linear(float t) { return t; }

// Indexed by the enumerator's value.
constexpr Curve kCurves[kEaseCount] = {
    {"Linear", linear},
    {"InQuad", quad_in},   {"OutQuad", quad_out},   {"InOutQuad", quad_in_out},
    {"InCubic", cubic_in}, {"OutCubic", cubic_out}, {"InOutCubic", cubic_in_out},
    {"InQuart", quart_in}, {"OutQuart", quart_out}, {"InOutQuart", quart_in_out},
    {"InSine", sine_in},   {"OutSine", sine_out},   {"InOutSine", sine_in_out},
};

}  // namespace

float ease(Ease e, float t) {
    if (!(t > 0.0f)) return 0.0f;  // also NaN
    if (t >= 1.0f) return 1.0f;
    const auto i = static_cast<int32_t>(e);
    // An Ease cast from a stored integer can hold any number, so the index is checked before the
    // table is read.
    if (i < 0 || i >= kEaseCount) return t;
    return kCurves[i].f(t);
}

const char* ease_name(Ease e) {
    const auto i = static_cast<int32_t>(e);
    return i < 0 || i >= kEaseCount ? "?" : kCurves[i].name;
}

bool ease_from_name(std::string_view name, Ease& out) {
    for (int i = 0; i < kEaseCount; ++i)
        if (name == kCurves[i].name) {
            // The position is the enumerator's value: "OutQuad" is found at index 2 and becomes
            // Ease::OutQuad.
            out = static_cast<Ease>(i);
            return true;
        }
    return false;
}

}  // namespace ss
