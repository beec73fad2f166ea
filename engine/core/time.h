// Frame time and the fixed-step accumulator.
//
// Each frame the loop calls begin_frame(raw seconds): the frame's duration is
// scaled by time_scale and added to the accumulator, which yields the number of
// fixed steps to run before the per-frame hooks (at most max_fixed_steps; the
// rest of a long frame is dropped so a slow frame cannot snowball). In fixed-dt
// mode the raw duration is ignored and every frame lasts fixed_frame seconds,
// which makes headless runs repeat exactly.
#pragma once

#include <cstdint>

namespace ss {

struct Time {
    float delta = 0.0f;           // scaled seconds of this frame (fixed_delta inside fixed steps)
    float unscaled_delta = 0.0f;  // seconds of this frame before scaling
    double time = 0.0;            // scaled seconds since start
    double unscaled_time = 0.0;
    double fixed_time = 0.0;      // scaled seconds of fixed steps run so far
    float fixed_delta = 0.02f;    // seconds per fixed step
    float time_scale = 1.0f;
    int max_fixed_steps = 8;      // cap on fixed steps per frame
    float fixed_frame = 0.0f;     // > 0: fixed-dt mode, every frame lasts this long
    uint64_t frame = 0;           // frames begun so far
    bool in_fixed_step = false;

    // Starts a frame that lasted `raw_seconds` of wall time; returns how many
    // fixed steps are due before the per-frame hooks.
    int begin_frame(float raw_seconds);

private:
    double accumulator_ = 0.0;
    float frame_delta_ = 0.0f;
    friend class Engine;
};

}  // namespace ss
