// The drawing backend: OpenGL 3.3 core through libepoxy, with one shader
// source that also runs on GLES 3.0 and WebGL2.
//
// A frame: the scene's enabled mesh renderers are gathered (render_list.h)
// and culled to the region the camera sees, drawn into the shadow maps of
// the directional light (shadow_maps.h: still and moving casters apart,
// drawn a frame before they are read), then drawn lit with a vertical sky
// gradient behind: hemisphere ambient, the sun with soft shadows (one
// filtered fetch of the kept map per pixel, a 2x2 comparison filter, and one
// of the moving casters' map inside its window), light fog towards the horizon
// colour, colour in linear space and sRGB at the end. Then the particles
// (one call) and the UI (one call per texture run). One instanced draw call
// per batch of one mesh, texture and blend mode, in each of the two passes.
//
// Needs a current GL context for every call; create it after the context
// and destroy it before (RAII: GL objects are released in the destructor).
#pragma once

#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "engine/render/render_list.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ss {

struct DrawStats {
    int draw_calls = 0;     // every call of the frame (shadow, sky, scene, particles, UI)
    int instances = 0;      // mesh instances drawn in the scene pass
    int shadow_calls = 0;
    int ui_calls = 0;
    int particles = 0;
    int kept_texels = 0;       // texels of the kept shadow map redrawn (0: it was kept as it was)
    int64_t scene_pixels = 0;  // pixels the scene was drawn with (the screen's, or fewer under the budget)
};

struct RendererDef {
    int shadow_size = 2048;   // shadow map side, texels (0: no shadows)
    std::string texture_dir;  // folder of the material textures (PNG)
    // Most pixels the scene is drawn with (0: no cap). A larger screen gets
    // the scene drawn at its shape with at most this many pixels, brought up
    // to the screen with sharp edges; the UI is drawn at the screen's own
    // pixels. Under a budget the scene always has its own colour and depth
    // buffers (copied 1:1 when the screen fits), so the screen needs no depth
    // buffer: GameWindow asks for none then.
    int64_t pixel_budget = 0;
};

class GlRenderer {
public:
    explicit GlRenderer(RendererDef def = {});  // compiles shaders and uploads the meshes; throws std::runtime_error
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws one frame into the current framebuffer of `width` x `height` pixels.
    DrawStats draw(Engine& e, const CameraPose& camera, int width, int height);
    // Reads the current framebuffer as RGBA rows, top row first.
    static std::vector<uint8_t> read_pixels(int width, int height);
    // The last frame's gathered scene (for tests and tools).
    const RenderList& render_list() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The view and projection the renderer uses for a pose: the world is
// left-handed (+x right, +y up, +z forward), so the image is mirrored in x to
// keep +x on the right of the screen.
mat4 view_projection(const CameraPose& cam, float aspect);

}  // namespace ss
