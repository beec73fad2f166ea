/*
 * Turns a list of UI quads into instanced triangles, with one shader program covering rounded
 * rectangles, distance-field text and pictures. The constructor creates the program and the vertex
 * state once; draw() packs the quads into staging_, uploads them in a single buffer and then walks
 * them in list order. For each run it asks texture_for() for the GL texture, which is uploaded on
 * first use and cached between frames. List order matters because the depth test is off: a later
 * quad blends over an earlier one.
 */
#include "engine/render/ui_pass.h"

#include "engine/render/gl_util.h"

namespace ss {

namespace {

// A quad is an origin plus two edge vectors, so it may be rotated or skewed. With origin (100,
// 50), axis_x (200, 0) and axis_y (0, 40), corner (1, 1) lands at pixel (300, 90); on an 800 x 600
// screen that becomes (-0.25, -0.7) in clip space. Pixel y therefore grows upwards.
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_a;       // origin.xy, axis_x.xy (pixels)
layout(location = 2) in vec4 i_b;       // axis_y.xy, kind, corner radius
layout(location = 3) in vec4 i_uv;
layout(location = 4) in vec4 i_colour;
layout(location = 5) in vec4 i_c;       // softness
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
out vec2 v_size;
out vec4 v_colour;
out vec3 v_shape;
void main() {
    vec2 p = i_a.xy + a_corner.x * i_a.zw + a_corner.y * i_b.xy;
    v_size = vec2(length(i_a.zw), length(i_b.xy));
    v_local = a_corner * v_size;
    v_uv = mix(i_uv.xy, i_uv.zw, a_corner);
    v_colour = i_colour;
    v_shape = vec3(i_b.z, i_b.w, i_c.x);
    gl_Position = vec4(p / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// For a 100 x 40 rectangle of radius 10, the middle of the left edge gives q = (10, -10) and d =
// 0, so alpha is 0.5 there and the edge fades over one pixel. With a softness, alpha instead falls
// from 1 at that depth inside to 0 on the edge. The radius is capped at half the shorter side. The
// output colour is not multiplied by alpha, which the blend function in draw() relies on.
const char* kUiFragment = R"(
in vec2 v_uv;
in vec2 v_local;
in vec2 v_size;
in vec4 v_colour;
in vec3 v_shape;
uniform sampler2D u_tex;
out vec4 frag;
void main() {
    int kind = int(v_shape.x + 0.5);
    vec4 c = v_colour;
    float a = 1.0;
    if (kind == 0) {
        // Rounded rect by its distance field, in pixels (< 0 inside).
        vec2 h = v_size * 0.5;
        float r = min(v_shape.y, min(h.x, h.y));
        vec2 q = abs(v_local - h) - (h - vec2(r));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        a = v_shape.z > 0.0 ? 1.0 - smoothstep(-v_shape.z, 0.0, d) : clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 1) {
        float dist = texture(u_tex, v_uv).r;
        float w = max(fwidth(dist) * 0.75, 0.01) + v_shape.z;
        a = smoothstep(0.5 - w, 0.5 + w, dist + v_shape.z * 0.5);
    } else {
        c *= texture(u_tex, v_uv);
    }
    frag = vec4(c.rgb, c.a * a);
}
)";

// The stride is 80 bytes. The order of values in draw(), the attribute offsets there and the
// shader's i_ inputs must change together with this.
constexpr int kFloats = 20;  // five vec4 per quad

}  // namespace

UiPass::UiPass() {
    program_ = gl::build_program("UI", kUiVertex, kUiFragment);
    u_screen_ = glGetUniformLocation(program_, "u_screen");
    u_tex_ = glGetUniformLocation(program_, "u_tex");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    // Two triangles that share the diagonal from (0, 0) to (1, 1).
    const float corners[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenBuffers(1, &corners_);
    glBindBuffer(GL_ARRAY_BUFFER, corners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &instances_);
    // A divisor of 1 advances these attributes once per quad, while attribute 0 steps through the
    // six corners. Their pointers are set in draw(), as the offset differs for each run.
    for (GLuint i = 1; i <= 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
}

UiPass::~UiPass() {
    for (auto& [id, u] : images_) glDeleteTextures(1, &u.texture);
    if (font_) glDeleteTextures(1, &font_);
    glDeleteBuffers(1, &instances_);
    glDeleteBuffers(1, &corners_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

// Id 0 means the font atlas. A cache hit returns without binding anything, so the caller has to
// bind the result itself.
GLuint UiPass::texture_for(const ui::UiSystem& ui, int id) {
    if (id == 0) {
        // The font is compared by address; another font object replaces the pixels in the same
        // texture.
        if (!font_ || font_source_ != &ui.font()) {
            if (!font_) glGenTextures(1, &font_);
            font_source_ = &ui.font();
            glBindTexture(GL_TEXTURE_2D, font_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, ui::Font::kAtlasSize, ui::Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                         ui.font().atlas().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return font_;
    }
    const ui::UiImage* img = ui.image(id);
    // A missing image counts as version 0, and its placeholder is cached under that version too.
    const uint32_t version = img ? img->version : 0;
    GLuint t = 0;
    if (auto it = images_.find(id); it != images_.end()) {
        if (it->second.version == version) return it->second.texture;
        t = it->second.texture;  // the game drew new pixels: upload them into the same texture
    } else {
        glGenTextures(1, &t);
    }
    glBindTexture(GL_TEXTURE_2D, t);
    if (img && img->ok) {
        // Image rows come from the top; GL's first row is the bottom.
        std::vector<uint8_t> flipped(img->rgba.size());
        // Four bytes per pixel. With a height of 3, row 0 goes to row 2 and row 1 stays in place.
        const size_t row = size_t(img->width) * 4;
        for (int y = 0; y < img->height; ++y)
            std::copy_n(img->rgba.begin() + long(size_t(y) * row), row, flipped.begin() + long(size_t(img->height - 1 - y) * row));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // The shader multiplies the texel by the quad's colour, so a white placeholder shows the
        // picture's area as a flat tint.
        const uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    images_[id] = {t, version};
    return t;
}

int UiPass::draw(const ui::UiSystem& ui, const std::vector<ui::UiQuad>& quads, int width, int height) {
    if (quads.empty()) return 0;
    staging_.resize(quads.size() * kFloats);
    float* f = staging_.data();
    for (const ui::UiQuad& q : quads) {
        const float v[kFloats] = {q.origin.x, q.origin.y, q.axis_x.x, q.axis_x.y,
                                  q.axis_y.x, q.axis_y.y, float(q.kind), q.radius,
                                  q.uv.x, q.uv.y, q.uv.z, q.uv.w,
                                  q.colour.r, q.colour.g, q.colour.b, q.colour.a,
                                  q.softness, 0.0f, 0.0f, 0.0f};
        std::copy(v, v + kFloats, f);
        f += kFloats;
    }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.75, where the
    // colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(u_screen_, float(width), float(height));
    glUniform1i(u_tex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(staging_.size() * sizeof(float)), staging_.data(), GL_STREAM_DRAW);
    int calls = 0;
    // Quads that are not pictures map to 0 whatever their texture field holds, so shapes and text
    // stay in one run.
    auto texture_of = [](const ui::UiQuad& q) { return q.kind == ui::UiQuad::Picture ? q.texture : 0; };
    for (size_t start = 0; start < quads.size();) {
        size_t end = start + 1;
        const int tex = texture_of(quads[start]);
        while (end < quads.size() && texture_of(quads[end]) == tex) ++end;
        glBindTexture(GL_TEXTURE_2D, texture_for(ui, tex));
        // The instanced call starts reading at the attribute pointers, so they carry the run's
        // start. A run from quad 3 begins at byte 240, and its i_uv at 272.
        const size_t base = start * kFloats * sizeof(float);
        for (GLuint i = 0; i < 5; ++i)
            glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, kFloats * sizeof(float),
                                  reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(end - start));
        ++calls;
        start = end;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    return calls;
}

}  // namespace ss
