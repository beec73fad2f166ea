/*
 * Turns one frame's wall time into scaled and unscaled clocks and the number of fixed steps due.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace ss {

int Time::begin_frame(float raw_seconds) {
    if (fixed_frame > 0.0f) raw_seconds = fixed_frame;
    raw_seconds = std::max(raw_seconds, 0.0f);
    ++frame;
    unscaled_delta = raw_seconds;
    delta = raw_seconds * std::max(time_scale, 0.0f);
    frame_delta_ = delta;
    unscaled_time += unscaled_delta;
    time += delta;
    accumulator_ += delta;
    int steps = 0;
    // A small tolerance keeps 0.02 s frames at exactly one step despite float error.
    const double eps = 1e-7;
    while (accumulator_ + eps >= fixed_delta && steps < max_fixed_steps) {
        accumulator_ -= fixed_delta;
        ++steps;
    }
    // At the cap, a whole step or more left over is dropped: 0.5 s at 0.02 s runs 8 steps and
    // discards 0.34 s.
    if (steps == max_fixed_steps && accumulator_ + eps >= fixed_delta) accumulator_ = 0.0;
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    return steps;
}

}  // namespace ss
