/*
 * Keeps an offscreen colour texture and depth buffer for the scene and copies the result onto
 * another framebuffer. A caller takes a size from scaled_size, draws after bind, then calls
 * present, which reads the framebuffer and the size that bind stored. present passes that size to
 * whole_ratio to choose between a nearest blit and the upscale shader. Both size functions divide
 * rounding up, so a size that scaled_size made with a whole divisor is recognised later without
 * being passed along.
 */
#include "engine/render/scene_target.h"

#include "engine/render/gl_util.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ss {

namespace {

// The corners (-1,-1), (3,-1) and (-1,3) come from gl_VertexID alone. The triangle overshoots the
// screen and is clipped to it, so no diagonal seam crosses the picture.
const char* kUpscaleVertex = R"(
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Between two texel centres the weight of the next texel rises over
// 1 / u_ratio texels (one screen pixel) around the texels' shared edge,
// so one filtered fetch gives flat texels with smooth steps.
const char* kUpscaleFragment = R"(
uniform sampler2D u_scene;
uniform vec2 u_source;  // texels of the scene
uniform vec2 u_ratio;   // screen pixels per texel
uniform vec2 u_screen;  // pixels of the screen
out vec4 frag;
void main() {
    vec2 t = gl_FragCoord.xy / u_screen * u_source - 0.5;
    vec2 base = floor(t);
    vec2 f = clamp((t - base - 0.5) * u_ratio + 0.5, 0.0, 1.0);
    frag = vec4(texture(u_scene, (base + 0.5 + f) / u_source).rgb, 1.0);
}
)";

}  // namespace

SceneTarget::SceneTarget() {
    // Built before the vertex array: if this throws, the destructor does not run, and this object
    // has no other GL names to release.
    program_ = gl::build_program("upscale", kUpscaleVertex, kUpscaleFragment);
    u_scene_ = glGetUniformLocation(program_, "u_scene");
    u_source_ = glGetUniformLocation(program_, "u_source");
    u_ratio_ = glGetUniformLocation(program_, "u_ratio");
    u_screen_ = glGetUniformLocation(program_, "u_screen");
    // Holds no attributes, but core profiles refuse to draw without a vertex array bound.
    glGenVertexArrays(1, &vao_);
}

SceneTarget::~SceneTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void SceneTarget::scaled_size(int width, int height, int64_t budget, int& w, int& h) {
    w = std::max(width, 1);
    h = std::max(height, 1);
    const double pixels = double(w) * double(h);
    if (budget <= 0 || pixels <= double(budget)) return;
    // Scale per side, hence the square root. For 1000 x 2000 under a budget of 250000, s is 0.354
    // and k is 3, giving 334 x 667 = 222778 pixels, above the 200000 floor, so it is taken. Under
    // 300000, k is still 3 but the floor is 240000, so the size falls through to 387 x 774.
    const double s = std::sqrt(double(budget) / pixels);
    const int k = int(std::ceil(1.0 / s));
    const int kw = (w + k - 1) / k, kh = (h + k - 1) / k;
    const double kept = double(kw) * double(kh);
    // The upper test is needed because rounding both sides up can push the product past the
    // budget.
    if (kept <= double(budget) && kept >= 0.8 * double(budget)) {
        w = kw;
        h = kh;
        return;
    }
    w = std::max(1, int(std::floor(double(w) * s)));
    h = std::max(1, int(std::floor(double(h) * s)));
}

int SceneTarget::whole_ratio(int w, int h, int width, int height) {
    if (w <= 0 || h <= 0) return 0;
    const int k = (width + w - 1) / w;
    if (k < 1 || (height + h - 1) / h != k) return 0;
    const bool covers = w * k >= width && h * k >= height;
    // Rejects sizes that merely round to the same k: 387 x 774 on 1000 x 2000 gives 3 on both
    // axes, yet 387 * 3 overshoots the width by 161.
    const bool tight = w * k - width < k && h * k - height < k;
    return covers && tight ? k : 0;
}

void SceneTarget::bind(int w, int h) {
    if (w != w_ || h != h_ || !fbo_) {
        // The names are made once; a later size change only gives them new storage.
        if (!fbo_) {
            glGenFramebuffers(1, &fbo_);
            glGenTextures(1, &colour_);
            glGenRenderbuffers(1, &depth_);
        }
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The upscale shader places its fetches between texel centres and relies on linear
        // filtering to blend. The default minifying filter would also want mipmaps, which this
        // texture lacks.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the scene's framebuffer is incomplete");
        // Stored only after the completeness check, so another bind at a size that failed tries
        // again.
        w_ = w;
        h_ = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, w, h);
}

void SceneTarget::present(GLuint to, int width, int height) {
    if (const int k = whole_ratio(w_, h_, width, height)) {
        // Zero or negative, since the blit covers the screen: 334 texels at k = 3 make 1002 pixels
        // on a width of 1000, so x0 is -1 and one column is cut on each side.
        const int x0 = (width - w_ * k) / 2, y0 = (height - h_ * k) / 2;
        // Blits obey the scissor test, so a rectangle left from an earlier pass would cut the
        // picture.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer(0, 0, w_, h_, x0, y0, x0 + w_ * k, y0 + h_ * k, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, to);
        glViewport(0, 0, width, height);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, to);
    glViewport(0, 0, width, height);
    // The triangle must replace every pixel whatever depth or colour `to` holds. Both tests stay
    // off afterwards.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glUniform1i(u_scene_, 0);
    glUniform2f(u_source_, float(w_), float(h_));
    // Separate per axis, as each side was rounded on its own. At 1000 / 387 = 2.58 the blend takes
    // about 0.39 of a texel step.
    glUniform2f(u_ratio_, float(width) / float(std::max(w_, 1)), float(height) / float(std::max(h_, 1)));
    glUniform2f(u_screen_, float(width), float(height));
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

}  // namespace ss
