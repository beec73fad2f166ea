/*
 * Turns numbers into label text and narrows doubles to 32-bit integers, keeping no state between
 * calls.
 */
#include "game/rewards/number_format.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace game {

std::string int_label(int64_t v) { return std::to_string(v); }

std::string float_label(float v) {
    // Negative zero compares equal to 0.0f, so it ends here; the format call would keep its sign.
    if (v == 0.0f) return "0";
    return fmt::format("{:.7g}", v);
}

int32_t to_int_truncated(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

}  // namespace game
