// Which shadow maps a frame draws and which it reads: the maps read were
// drawn a frame before, but never when that would show what is gone (the
// first frame, a new light box, changes over much of the map); the kept map
// read stays the same while nothing changes.
#include "app/window.h"
#include "engine/render/shadow_maps.h"

#include <gtest/gtest.h>

namespace {

using ss::Bounds;
using ss::ShadowMaps;
using ss::vec3;

// One frame: begin, the kept texels to redraw cleared to `depth` (as if
// casters at that depth were drawn there), the moving casters' map when
// `moving`, what is read.
ShadowMaps::Read frame(ShadowMaps& maps, const ss::mat4& vp, std::vector<Bounds> changes, bool moving, ss::TexelRect* dirty = nullptr,
                       float depth = 1.0f) {
    const ss::TexelRect d = maps.begin(vp, changes);
    if (dirty) *dirty = d;
    if (!ss::rect_empty(d)) {
        glClearDepth(depth);
        maps.bind_kept(d);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
    }
    ss::mat4 moving_vp;
    if (moving) {
        EXPECT_TRUE(maps.bind_moving(Bounds{vec3(0.0f), vec3(1.0f)}, moving_vp));
    }
    const ShadowMaps::Read r = maps.read();
    maps.end();
    return r;
}

// The depth a map holds at texel (x, y).
float depth_at(GLuint tex, int x, int y) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    float d = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return d;
}

TEST(ShadowMaps, FramesReadWhatWasDrawnTheFrameBeforeUnlessMuchChanged) {
    app::GameWindow window(64, 64, true);  // a GL context
    ShadowMaps maps(256);
    const ss::mat4 vp = glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 50.0f);
    ss::TexelRect dirty;
    const Bounds cube{vec3(10.0f, 0.0f, 0.0f), vec3(1.0f)};

    // The first frame draws the whole map and reads it; the second copies
    // it into the other kept map while the first is read.
    const ShadowMaps::Read first = frame(maps, vp, {cube}, false, &dirty);
    EXPECT_EQ(dirty, (ss::TexelRect{0, 0, 256, 256}));
    const ShadowMaps::Read second = frame(maps, vp, {}, false, &dirty);
    EXPECT_TRUE(ss::rect_empty(dirty)) << "copied, not drawn";
    EXPECT_EQ(second.kept, first.kept);
    // Nothing changes: nothing is drawn and the kept map read stays: the
    // one brought up to date last.
    const GLuint steady = frame(maps, vp, {}, false, &dirty).kept;
    EXPECT_TRUE(ss::rect_empty(dirty));
    EXPECT_NE(steady, first.kept);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frame(maps, vp, {}, false, &dirty).kept, steady);
        EXPECT_TRUE(ss::rect_empty(dirty));
    }
    // A cube changes: only its texels are redrawn, into the other kept map,
    // which is read from the next frame on; then the map read before copies
    // the change it owes: both hold the cube's depth.
    EXPECT_EQ(frame(maps, vp, {cube}, false, &dirty, 0.25f).kept, steady) << "the change is shown a frame later";
    EXPECT_FALSE(ss::rect_empty(dirty));
    EXPECT_LT((dirty[2] - dirty[0]) * (dirty[3] - dirty[1]), 256 * 256 / 16);
    const int cx = (dirty[0] + dirty[2]) / 2, cy = (dirty[1] + dirty[3]) / 2;
    const ShadowMaps::Read after = frame(maps, vp, {}, false, &dirty);
    EXPECT_NE(after.kept, steady);
    EXPECT_TRUE(ss::rect_empty(dirty)) << "the owed change is copied";
    EXPECT_NEAR(depth_at(after.kept, cx, cy), 0.25f, 1e-3f);
    EXPECT_NEAR(depth_at(steady, cx, cy), 0.25f, 1e-3f);
    EXPECT_NEAR(depth_at(steady, 2, 2), 1.0f, 1e-3f) << "and nothing else";

    // Moving casters: the map read is the one drawn the frame before, with
    // its window; a frame after nothing moved, the window is off the map.
    frame(maps, vp, {}, true);
    const ShadowMaps::Read m1 = frame(maps, vp, {}, true);
    EXPECT_LT(m1.window.x, 1.0f);
    const ShadowMaps::Read m2 = frame(maps, vp, {}, false);
    EXPECT_LT(m2.window.x, 1.0f) << "the casters of the frame before";
    EXPECT_NE(m2.moving, m1.moving);
    EXPECT_GT(frame(maps, vp, {}, false).window.x, 1.0f) << "nothing moved the frame before";

    // Changes over a quarter of the map (another level) are read in the
    // frame that draws them: that map is read again the next frame.
    const Bounds half{vec3(0.0f), vec3(30.0f, 30.0f, 1.0f)};
    const GLuint before = frame(maps, vp, {}, false).kept;
    const GLuint big = frame(maps, vp, {half}, false, &dirty).kept;
    EXPECT_NE(big, before) << "not the map drawn before the change";
    EXPECT_EQ(frame(maps, vp, {}, false).kept, big);
    // A new light box: the whole map is drawn and read under it.
    const ss::mat4 moved = glm::translate(vp, vec3(5.0f, 0.0f, 0.0f));
    const ShadowMaps::Read box = frame(maps, moved, {}, false, &dirty);
    EXPECT_EQ(dirty, (ss::TexelRect{0, 0, 256, 256}));
    EXPECT_EQ(box.light_vp, moved);
}

}  // namespace
