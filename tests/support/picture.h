// A drawn frame read back from a hidden game window, for picture tests run
// under a virtual X server: the frame is saved as a PNG in the test's build
// folder (SLIDESTACK_BINARY_DIR, defined by the test target) to be looked at,
// and its pixels are kept for checks of colour.
#pragma once

#include "app/window.h"
#include "engine/core/engine.h"
#include "engine/render/gl_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
    // Mean colour (0..1 a channel) of a box given in 0..1 of the width and height, from the top.
    ss::vec3 mean(float x0, float y0, float x1, float y1) const {
        ss::vec3 sum(0.0f);
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x, ++n) {
                const uint8_t* p = &rgba[size_t(y * w + x) * 4];
                sum += ss::vec3(p[0], p[1], p[2]) / 255.0f;
            }
        return n ? sum / float(n) : sum;
    }
};

// Draws one frame of `engine` into `window`, saves it as `file` in the build
// folder (a failed save fails the test) and returns the pixels drawn.
inline Picture shoot(app::GameWindow& window, ss::Engine& engine, const std::string& file) {
    window.draw(engine);
    std::string err;
    EXPECT_TRUE(window.save_png(std::string(SLIDESTACK_BINARY_DIR) + "/" + file, err)) << err;
    Picture p;
    window.size(p.w, p.h);
    p.rgba = ss::GlRenderer::read_pixels(p.w, p.h);
    return p;
}

}  // namespace test_support
