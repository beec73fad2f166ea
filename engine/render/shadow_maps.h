// The sun's depth maps, and which of them a frame draws and which it reads.
//
// Two kept maps (the still casters, n x n texels under the light box,
// redrawn only where they changed) and two moving maps (the moving casters
// alone, kMovingMap squared, over the square window of the kept map they
// fall on, with its depth). A frame draws into one of each and the scene
// reads the others, drawn before: a software rasteriser (llvmpipe) slows the
// whole frame, by about 2 ms at 540x960, when it samples a map drawn in the
// same frame. So shadows show the casters as they were a frame earlier. The
// moving maps take turns every frame; the kept maps only when one is
// redrawn (the one read stays put while nothing changes, and stays in the
// caches), and the one not drawn owes the changes and copies them from the
// other (a depth copy) the next time it is drawn. A frame whose changes
// cover much of the map (the first,
// a new light box, another level) reads what it draws instead, so no frame
// shows the shadows of what is gone.
//
// Internal to the renderer; needs a current GL context (GL objects are
// released in the destructor).
#pragma once

#include "engine/render/shadow_box.h"

#include <epoxy/gl.h>

#include <vector>

namespace ss {

class ShadowMaps {
public:
    static constexpr int kMovingMap = 512;

    explicit ShadowMaps(int size);  // kept maps of size x size texels; throws std::runtime_error
    ~ShadowMaps();
    ShadowMaps(const ShadowMaps&) = delete;
    ShadowMaps& operator=(const ShadowMaps&) = delete;

    // Starts a frame under `light_vp` with the world boxes where the still
    // casters changed since the last frame; copies into the kept map drawn
    // what it owes, and returns the kept texels the frame redraws (empty:
    // none).
    TexelRect begin(const mat4& light_vp, const std::vector<Bounds>& changes);
    // Binds the drawn kept map and clears `dirty` (left scissored to it).
    void bind_kept(const TexelRect& dirty);
    // Binds the drawn moving map, cleared, for casters within the world box
    // `moving`, and gives the light's matrix to draw them with; false (and
    // nothing bound) when they fall outside the kept map.
    bool bind_moving(const Bounds& moving, mat4& moving_vp);

    struct Read {
        GLuint kept = 0, moving = 0;
        mat4 light_vp{1.0f};  // under which both were drawn
        // The moving map's window in the kept map's coordinates (0..1):
        // lower corner, 1 / size; off the map when nothing moved.
        vec4 window{2.0f, 2.0f, 1.0f, 1.0f};
    };
    // What the scene reads this frame (call after the drawing).
    Read read() const;
    // Ends the frame: what was drawn is read next.
    void end();

private:
    void release();
    struct Kept {
        GLuint tex = 0, fbo = 0;
        mat4 vp{0.0f};
        bool valid = false;
        TexelRect owed{0, 0, 0, 0};
    };
    struct Moving {
        GLuint tex = 0, fbo = 0;
        vec4 window{2.0f, 2.0f, 1.0f, 1.0f};
    };
    Kept kept_[2];
    Moving moving_[2];
    mat4 vp_{1.0f};            // this frame's light box
    int size_ = 0;
    int kept_drawn_ = 0;       // the kept map drawn when one is
    int moving_drawn_ = 0;     // the moving map drawn this frame
    bool kept_redrawn_ = false;
    bool same_ = false;        // this frame reads the maps it draws
};

}  // namespace ss
