// Draws the UI's quads over the frame: one instanced draw call per run of
// quads that share a texture (the font atlas serves text and shapes, so a
// screen without pictures is one call). Internal to the renderer; needs a
// current GL context for every call, including the destructor.
#pragma once

#include "engine/ui/ui_system.h"

#include <epoxy/gl.h>

#include <map>
#include <vector>

namespace ss {

class UiPass {
public:
    UiPass();  // throws std::runtime_error when the shaders do not build
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // Draws `quads` onto a framebuffer of width x height; returns the draw calls made.
    int draw(const ui::UiSystem& ui, const std::vector<ui::UiQuad>& quads, int width, int height);

private:
    GLuint texture_for(const ui::UiSystem& ui, int id);
    GLuint program_ = 0, vao_ = 0, corners_ = 0, instances_ = 0, font_ = 0;
    GLint u_screen_ = -1, u_tex_ = -1;
    const ui::Font* font_source_ = nullptr;
    struct Uploaded { GLuint texture = 0; uint32_t version = 0; };
    std::map<int, Uploaded> images_;  // by image id, with the pixels' version uploaded
    std::vector<float> staging_;
};

}  // namespace ss
