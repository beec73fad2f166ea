#include "engine/core/random.h"

#include <cmath>
#include <utility>

namespace ss {

float Random::range(float lo, float hi) {
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) return lo;
    // nextafter makes the upper bound reachable: a closed range.
    std::uniform_real_distribution<float> d(lo, std::nextafter(hi, hi + 1.0f));
    float v = d(gen_);
    return v > hi ? hi : v;
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(gen_);
}

}  // namespace ss
