// The scene's own colour and depth buffers, for frames whose drawn pixels
// are capped (RendererDef::pixel_budget): the scene is drawn at a lower
// resolution of the screen's shape and brought up to the screen, before the
// UI is drawn over it at the full resolution. When a whole number of screen
// pixels per drawn pixel fits the budget without losing more than a fifth
// of its pixels (a phone at ratio 3 under a budget of its CSS pixels), the
// scene is drawn at that ratio and brought up by a framebuffer blit: each
// drawn pixel becomes a flat k x k square, the cheapest copy there is.
// Otherwise one shader pass keeps edges sharp at the fractional ratio (each
// drawn pixel stays flat and blends into its neighbour over about one
// screen pixel, instead of a blur over the whole step).
// Internal to the renderer; needs a current GL context for every call,
// including the destructor.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace ss {

class SceneTarget {
public:
    SceneTarget();  // throws std::runtime_error when the shader does not build
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // The scene's size for a screen of width x height with at most `budget`
    // pixels (0: no cap): the screen's own size when it fits, else the
    // screen divided by a whole ratio k (rounded up) when that keeps at
    // least four fifths of the budget, else the same shape scaled down to
    // the budget (at least 1 x 1).
    static void scaled_size(int width, int height, int64_t budget, int& w, int& h);
    // The whole ratio k that brings w x h up to cover width x height
    // (w * k and h * k reach the screen by less than k pixels), or 0.
    static int whole_ratio(int w, int h, int width, int height);
    // Binds the target's framebuffer at w x h, making or remaking its buffers
    // when the size changed; throws std::runtime_error when incomplete.
    void bind(int w, int h);
    // Draws the target over the whole of framebuffer `to` (width x height),
    // by a blit at a whole ratio (centred; what lies beyond the screen is
    // cut), else by the sharp shader pass; leaves `to` bound.
    void present(GLuint to, int width, int height);

private:
    GLuint program_ = 0, vao_ = 0, fbo_ = 0, colour_ = 0, depth_ = 0;
    GLint u_scene_ = -1, u_source_ = -1, u_ratio_ = -1, u_screen_ = -1;
    int w_ = 0, h_ = 0;
};

}  // namespace ss
