#include "engine/render/gl_renderer.h"

#include "engine/render/ui_pass.h"

#include <epoxy/gl.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ss {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in mat4 a_model;
uniform mat4 u_view_proj;
out vec3 v_normal;
out vec4 v_colour;
void main() {
    v_normal = mat3(a_model) * a_normal;
    v_colour = a_colour;
    gl_Position = u_view_proj * a_model * vec4(a_pos, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec3 v_normal;
in vec4 v_colour;
out vec4 frag;
uniform vec3 u_light;
void main() {
    float d = max(dot(normalize(v_normal), -u_light), 0.0);
    frag = vec4(v_colour.rgb * (0.45 + 0.55 * d), v_colour.a);
}
)";

GLuint compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

struct Vertex { float p[3]; float n[3]; };

// Unit cube around the origin, 36 vertices with face normals.
std::vector<Vertex> cube_vertices() {
    std::vector<Vertex> v;
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (auto& f : faces) {
        const vec3 n(f[0], f[1], f[2]);
        const vec3 a = std::abs(n.y) > 0.5f ? vec3(1, 0, 0) : vec3(0, 1, 0);
        const vec3 b = glm::cross(n, a);
        const vec3 c = n * 0.5f;
        const vec3 q[4] = {c - a * 0.5f - b * 0.5f, c + a * 0.5f - b * 0.5f, c + a * 0.5f + b * 0.5f, c - a * 0.5f + b * 0.5f};
        for (int i : {0, 1, 2, 0, 2, 3}) v.push_back({{q[i].x, q[i].y, q[i].z}, {n.x, n.y, n.z}});
    }
    return v;
}

std::vector<Vertex> plane_vertices() {
    std::vector<Vertex> v;
    const vec3 q[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    for (int i : {0, 2, 1, 0, 3, 2}) v.push_back({{q[i].x, q[i].y, q[i].z}, {0, 1, 0}});
    return v;
}

struct Instance { float colour[4]; float model[16]; };

}  // namespace

struct GlRenderer::Impl {
    GLuint program = 0;
    GLint u_view_proj = -1, u_light = -1;
    struct Mesh { GLuint vao = 0, vbo = 0, instances = 0; GLsizei count = 0; };
    std::map<std::string, Mesh, std::less<>> meshes;
    std::map<std::string, std::vector<Instance>, std::less<>> batches;
    std::unique_ptr<UiPass> ui;
    std::vector<ui::UiQuad> quads;

    void add_mesh(const std::string& name, const std::vector<Vertex>& verts) {
        Mesh m;
        m.count = GLsizei(verts.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex)), verts.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
        glVertexAttribDivisor(2, 1);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(3 + c));
            glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>((4 + 4 * c) * sizeof(float)));
            glVertexAttribDivisor(GLuint(3 + c), 1);
        }
        glBindVertexArray(0);
        meshes[name] = m;
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    impl_->program = glCreateProgram();
    glAttachShader(impl_->program, vs);
    glAttachShader(impl_->program, fs);
    glLinkProgram(impl_->program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(impl_->program, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("shader program does not link");
    impl_->u_view_proj = glGetUniformLocation(impl_->program, "u_view_proj");
    impl_->u_light = glGetUniformLocation(impl_->program, "u_light");
    impl_->add_mesh("cube", cube_vertices());
    impl_->add_mesh("plane", plane_vertices());
    impl_->ui = std::make_unique<UiPass>();
}

GlRenderer::~GlRenderer() {
    impl_->ui.reset();
    for (auto& [n, m] : impl_->meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.instances);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteProgram(impl_->program);
}

DrawStats GlRenderer::draw(Engine& e, const CameraPose& cam, int width, int height) {
    DrawStats stats;
    glViewport(0, 0, width, height);
    glClearColor(clear_colour.r, clear_colour.g, clear_colour.b, clear_colour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    const MaterialLibrary* mats = e.service<MaterialLibrary>();
    for (auto& [n, b] : impl_->batches) b.clear();
    for (const Ref<MeshRenderer>& r : e.find_components<MeshRenderer>()) {
        const MeshRenderer& mr = *r;
        if (!mr.enabled) continue;
        // Meshes without their own geometry yet are drawn as boxes of their bounds.
        const std::string& mesh = impl_->meshes.count(mr.mesh) ? mr.mesh : std::string("cube");
        Colour c = mr.tint;
        if (mats && !mr.materials.empty()) c *= mats->get_or_default(mr.materials.front().name).colour;
        Instance inst;
        std::copy(&c[0], &c[0] + 4, inst.colour);
        const mat4 m = mr.object().world_matrix();
        std::copy(&m[0][0], &m[0][0] + 16, inst.model);
        impl_->batches[mesh].push_back(inst);
    }

    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    // The world is left-handed (+x right, +y up, +z forward); GL's view space is
    // right-handed, so the image is mirrored in x to keep +x on the right.
    const mat4 proj = glm::scale(mat4(1.0f), vec3(-1.0f, 1.0f, 1.0f)) *
                      glm::perspective(glm::radians(cam.field_of_view), aspect, cam.near_clip, cam.far_clip);
    const vec3 fwd = cam.rotation * vec3(0, 0, 1);
    const vec3 up = cam.rotation * vec3(0, 1, 0);
    const mat4 view = glm::lookAt(cam.position, cam.position + fwd, up);
    const mat4 vp = proj * view;
    glUseProgram(impl_->program);
    glUniformMatrix4fv(impl_->u_view_proj, 1, GL_FALSE, &vp[0][0]);
    const vec3 light = glm::normalize(vec3(-0.4f, -1.0f, 0.6f));
    glUniform3fv(impl_->u_light, 1, &light.x);
    for (auto& [name, batch] : impl_->batches) {
        if (batch.empty()) continue;
        const Impl::Mesh& m = impl_->meshes[name];
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(Instance)), batch.data(), GL_STREAM_DRAW);
        glBindVertexArray(m.vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, m.count, GLsizei(batch.size()));
        ++stats.draw_calls;
        stats.instances += int(batch.size());
    }
    glBindVertexArray(0);
    if (auto* ui = e.service<ui::UiSystem>()) {
        ui->set_screen(width, height);
        ui->build(impl_->quads);
        stats.draw_calls += impl_->ui->draw(*ui, impl_->quads, width, height);
    }
    return stats;
}

std::vector<uint8_t> GlRenderer::read_pixels(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows start at the bottom; images start at the top.
    std::vector<uint8_t> flipped(px.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(px.begin() + long(size_t(height - 1 - y) * row), row, flipped.begin() + long(size_t(y) * row));
    return flipped;
}

}  // namespace ss
