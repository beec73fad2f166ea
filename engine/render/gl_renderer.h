// The drawing backend: OpenGL 3.3 core through libepoxy, with shaders that
// stay GLES 3.0 compatible.
//
// Draws every enabled MeshRenderer of the scene from a camera pose, one
// instanced draw call per built-in mesh (so a level of any size costs a few
// draw calls), with one directional light. Materials give the colour, the
// renderer's tint multiplies it. Needs a current GL context for every call;
// create it after the context and destroy it before (RAII: GL objects are
// released in the destructor).
#pragma once

#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"

#include <cstdint>
#include <memory>

namespace ss {

struct DrawStats {
    int draw_calls = 0;
    int instances = 0;
};

class GlRenderer {
public:
    GlRenderer();  // compiles shaders and uploads the meshes; throws std::runtime_error
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    Colour clear_colour{0.53f, 0.74f, 0.93f, 1.0f};

    // Draws one frame into the current framebuffer of `width` x `height` pixels.
    DrawStats draw(Engine& e, const CameraPose& camera, int width, int height);
    // Reads the current framebuffer as RGBA rows, top row first.
    static std::vector<uint8_t> read_pixels(int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ss
