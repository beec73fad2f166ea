// Seedable random numbers (the engine owns one; --seed sets it).
#pragma once

#include <cstdint>
#include <random>

namespace ss {

class Random {
public:
    explicit Random(uint64_t seed = 0x5EED) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // Uniform real in the closed range [lo, hi]; lo > hi swaps them.
    float range(float lo, float hi);
    // Uniform integer in the half-open range [lo, hi); returns lo when hi <= lo.
    int range(int lo, int hi);

private:
    std::mt19937_64 gen_;
};

}  // namespace ss
