#include "engine/render/shadow_maps.h"

#include <algorithm>
#include <stdexcept>

namespace ss {

namespace {

// A depth map the scene samples with a 2x2 comparison filter in one fetch.
void make_map(int size, GLuint& tex, GLuint& fbo) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) throw std::runtime_error("the shadow map framebuffer is incomplete");
}

int64_t area(const TexelRect& r) { return rect_empty(r) ? 0 : int64_t(r[2] - r[0]) * int64_t(r[3] - r[1]); }

}  // namespace

ShadowMaps::ShadowMaps(int size) : size_(size) {
    try {
        for (int k = 0; k < 2; ++k) {
            make_map(size, kept_[k].tex, kept_[k].fbo);
            make_map(kMovingMap, moving_[k].tex, moving_[k].fbo);
        }
    } catch (...) {
        release();
        throw;
    }
}

ShadowMaps::~ShadowMaps() { release(); }

void ShadowMaps::release() {
    for (int k = 0; k < 2; ++k) {
        for (GLuint* fbo : {&kept_[k].fbo, &moving_[k].fbo})
            if (*fbo) glDeleteFramebuffers(1, fbo);
        for (GLuint* tex : {&kept_[k].tex, &moving_[k].tex})
            if (*tex) glDeleteTextures(1, tex);
        kept_[k].fbo = moving_[k].fbo = kept_[k].tex = moving_[k].tex = 0;
    }
}

TexelRect ShadowMaps::begin(const mat4& light_vp, const std::vector<Bounds>& changes) {
    vp_ = light_vp;
    Kept& k = kept_[kept_drawn_];
    Kept& other = kept_[1 - kept_drawn_];
    TexelRect changed{0, 0, 0, 0};
    for (const Bounds& b : changes) changed = rect_union(changed, texel_rect(light_vp, b, size_));
    const TexelRect full{0, 0, size_, size_};
    const bool k_current = k.valid && k.vp == light_vp;
    const bool other_current = other.valid && other.vp == light_vp;
    // What the drawn map lacks: what changed since it was drawn, or all of
    // it under a new box. The other map, drawn last and under this box,
    // holds those texels as they were a frame ago: a depth copy brings them
    // over (far cheaper than drawing the casters again), then this frame's
    // changes are drawn.
    const TexelRect lacking = k_current ? k.owed : full;
    TexelRect dirty = changed;
    if (other_current && !rect_empty(lacking)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, other.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, k.fbo);
        glBlitFramebuffer(lacking[0], lacking[1], lacking[2], lacking[3], lacking[0], lacking[1], lacking[2], lacking[3],
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        dirty = rect_union(dirty, lacking);
    }
    // The other map owes this frame's changes; under another box it is
    // made whole again when next drawn.
    if (other_current) other.owed = rect_union(other.owed, changed);
    else other.valid = false;
    kept_redrawn_ = !rect_empty(dirty) || (other_current && !rect_empty(lacking));
    if (kept_redrawn_) {
        k.owed = {0, 0, 0, 0};
        k.vp = light_vp;
        k.valid = true;
    }
    moving_[moving_drawn_].window = vec4(2.0f, 2.0f, 1.0f, 1.0f);
    // Much changed (a quarter of the map, or the other kept map is of
    // another light box): what the maps drawn before show is gone.
    same_ = !other_current || area(changed) * 4 >= int64_t(size_) * size_;
    return dirty;
}

void ShadowMaps::bind_kept(const TexelRect& dirty) {
    glBindFramebuffer(GL_FRAMEBUFFER, kept_[kept_drawn_].fbo);
    glViewport(0, 0, size_, size_);
    glEnable(GL_SCISSOR_TEST);
    glScissor(dirty[0], dirty[1], dirty[2] - dirty[0], dirty[3] - dirty[1]);
    glClear(GL_DEPTH_BUFFER_BIT);
}

bool ShadowMaps::bind_moving(const Bounds& moving, mat4& moving_vp) {
    const TexelRect r = texel_rect(vp_, moving, size_);
    if (rect_empty(r)) return false;
    Moving& m = moving_[moving_drawn_];
    // The window in the kept map's coordinates (0..1), square.
    const float side = float(std::max(r[2] - r[0], r[3] - r[1])) / float(size_);
    const vec2 centre = vec2(float(r[0] + r[2]), float(r[1] + r[3])) * 0.5f / float(size_);
    m.window = vec4(centre - side * 0.5f, 1.0f / side, 1.0f / side);
    // Light clip space to the window's: x' = (x - c) / half side.
    const vec2 c_ndc = centre * 2.0f - 1.0f;
    mat4 crop(1.0f);
    crop[0][0] = crop[1][1] = 1.0f / side;
    crop[3][0] = -c_ndc.x / side;
    crop[3][1] = -c_ndc.y / side;
    moving_vp = crop * vp_;
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(0, 0, kMovingMap, kMovingMap);
    glClear(GL_DEPTH_BUFFER_BIT);
    return true;
}

ShadowMaps::Read ShadowMaps::read() const {
    // Not same: the kept map read is the one drawn last (or the only one
    // drawn while nothing changed), under this frame's light box.
    const Kept& k = kept_[same_ ? kept_drawn_ : 1 - kept_drawn_];
    const Moving& m = moving_[same_ ? moving_drawn_ : 1 - moving_drawn_];
    return {k.tex, m.tex, vp_, m.window};
}

void ShadowMaps::end() {
    if (kept_redrawn_) kept_drawn_ = 1 - kept_drawn_;
    moving_drawn_ = 1 - moving_drawn_;
}

}  // namespace ss
