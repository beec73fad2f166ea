// How the reward screens write numbers into labels.
//
// Integers are plain decimal. Floats use general notation with up to 7
// significant digits and no trailing zeros: 120 -> "120", 2.4 -> "2.4",
// 0.14 -> "0.14", 0 -> "0" (a negative zero shows as "0" as well).
// to_int_truncated converts a float to int by truncation toward zero, kept
// inside the 32-bit range (NaN gives 0), so no value can make it undefined.
#pragma once

#include <cstdint>
#include <string>

namespace game {

std::string int_label(int64_t v);                 // "1250"
std::string float_label(float v);                 // "2.4", "0.14", "120"
int32_t to_int_truncated(double v);               // 10.5 -> 10, -2.7 -> -2, 1e20 -> INT32_MAX

}  // namespace game
