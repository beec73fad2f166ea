/*
 * Draws one frame of the scene with OpenGL and can read the result back as an image. The
 * constructor uploads meshes and builds shaders into Impl, and a context must be current then and
 * in every later call, the destructor included. draw() fits the light box, gathers batches, puts
 * their instances in one shared buffer, fills the shadow maps and then draws opaque meshes, sky,
 * transparent meshes, particles and interface in that order. Later steps rely on GL state left by
 * earlier ones, so moving a step means checking depth, blend, cull and texture unit settings.
 * Textures are loaded when a batch first needs them.
 */
#include "engine/render/gl_renderer.h"

#include "engine/render/gl_util.h"
#include "engine/render/meshes.h"
#include "engine/render/particles.h"
#include "engine/render/scene_shaders.h"
#include "engine/render/scene_target.h"
#include "engine/render/shadow_box.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/ui_pass.h"

#include <stb_image.h>

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ss {

// A view along +z with +y up would put world +x on the left under glm's right-handed lookAt, so
// the projection mirrors x to bring it back to the right. The mirror also reverses the winding of
// triangles on screen, which draw() allows for when it culls.
mat4 view_projection(const CameraPose& cam, float aspect) {
    const mat4 proj = glm::scale(mat4(1.0f), vec3(-1.0f, 1.0f, 1.0f)) *
                      glm::perspective(glm::radians(cam.field_of_view), aspect, cam.near_clip, cam.far_clip);
    const vec3 fwd = cam.rotation * vec3(0, 0, 1);
    const vec3 up = cam.rotation * vec3(0, 1, 0);
    return proj * glm::lookAt(cam.position, cam.position + fwd, up);
}

namespace {

// A plain 2.2 power, close to the sRGB curve but not equal to it. Alpha is dropped.
vec3 srgb_to_linear(Colour c) { return glm::pow(vec3(c), vec3(2.2f)); }

// A shader program with its uniform locations cached by name. The cache belongs to one linked
// `id`, so `id` has to be set before the first lookup and not be replaced afterwards.
struct Program {
    GLuint id = 0;
    std::map<std::string, GLint, std::less<>> uniforms;
    // Asks GL once per name. A name the program lacks is cached as -1, which the glUniform calls
    // ignore.
    GLint operator[](const char* name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        return uniforms[name] = glGetUniformLocation(id, name);
    }
};

}  // namespace

struct GlRenderer::Impl {
    RendererDef def;
    Program scene, shadow, sky, particles;
    // `count` is the number of indices; 0 marks an empty slot with no GL objects behind it.
    // `closed` allows back faces to be culled, `bevelled` makes the shadow pass use the plain box.
    struct Mesh { GLuint vao = 0, vbo = 0, ebo = 0; GLsizei count = 0; bool bevelled = false, closed = false; };
    std::vector<Mesh> meshes;
    Mesh shadow_box;
    std::vector<Mesh> shadow_meshes;  // by mesh id: what the shadow map draws in its place (count 0: the mesh itself)
    std::vector<Mesh> far_meshes;     // by mesh id: what the scene draws for it when small on screen (count 0: none)
    std::vector<InstanceData> ordered;  // a batch's instances, the far ones first
    GLuint instances = 0, empty_vao = 0;
    std::unique_ptr<ShadowMaps> shadow_maps;  // none without shadows
    GLuint particle_vao = 0, particle_corners = 0, particle_instances = 0;
    std::map<std::string, GLuint, std::less<>> textures;
    std::unique_ptr<UiPass> ui;
    std::unique_ptr<SceneTarget> target;  // made for the first frame whose pixels are capped
    ShadowBox light_box;
    // Scratch lists kept between frames so that their memory is reused.
    std::vector<ui::UiQuad> quads;
    std::vector<ParticleQuad> sparks;
    std::vector<float> staging;
    RenderList list;
    // Bounds from the last gather. The light box is fitted before the new gather, which needs the
    // light's frustum, so the fit works with bounds one frame old.
    Bounds last_bounds;

    std::vector<DrawBatch> kept_subset;

    // The still casters whose texels meet `dirty` (all of them when it is
    // the whole map): a change redraws what falls on its texels, not the board.
    const std::vector<DrawBatch>& kept_casters(const TexelRect& dirty, const mat4& light_vp, int n) {
        // The result refers either to the render list or to `kept_subset`, so it holds only until
        // the next gather or the next call.
        const std::vector<DrawBatch>& all = list.shadow_batches();
        if (dirty == TexelRect{0, 0, n, n}) return all;
        kept_subset.clear();
        for (const DrawBatch& b : all) {
            const Bounds local = mesh_local_bounds(builtin_mesh_names()[size_t(b.mesh)]);
            // The output batch is opened at the first instance that hits, so a batch with no hits
            // leaves no empty entry.
            size_t out = SIZE_MAX;
            for (const InstanceData& in : b.instances) {
                const TexelRect r = texel_rect(light_vp, transform_box(glm::make_mat4(in.model), local), n);
                // Rectangles are x0, y0, x1, y1 with the far edges excluded: a caster that starts
                // at x = 64 does not meet a dirty area that ends at 64.
                if (r[0] >= dirty[2] || dirty[0] >= r[2] || r[1] >= dirty[3] || dirty[1] >= r[3]) continue;
                if (out == SIZE_MAX) {
                    out = kept_subset.size();
                    kept_subset.push_back({b.mesh, b.texture, b.transparent, {}});
                }
                kept_subset[out].instances.push_back(in);
            }
        }
        return kept_subset;
    }

    // Builds a vertex array with the mesh's own buffers. Attributes 0 to 3 are complete here; 4 to
    // 10 are only enabled and set to advance per instance, and have no valid source until
    // point_instances() runs.
    Mesh upload(const MeshData& d) {
        Mesh m;
        m.count = GLsizei(d.indices.size());
        m.bevelled = d.bevelled;
        m.closed = d.closed;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(MeshVertex)), d.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ebo);
        // The vertex array records this binding, so it must be made while the array is bound;
        // drawing then needs only the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(MeshVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, bevel)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        for (GLuint a = 4; a <= 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        return m;
    }

    // Returns the texture for `name`, loading it from `dir` at first use. The cache key is the
    // name alone, so a later call with another `dir` gets the same texture. Loading binds to the
    // active texture unit.
    GLuint texture(const std::string& name, const std::string& dir) {
        if (auto it = textures.find(name); it != textures.end()) return it->second;
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        int w = 0, h = 0, n = 0;
        const std::string path = (std::filesystem::path(dir) / name).string();
        // GL expects the bottom row first. The flip is a global stb_image setting, so it is put
        // back right after the load.
        stbi_set_flip_vertically_on_load(1);
        // The 4 forces RGBA output whatever the file holds, matching the upload format; `n` only
        // reports the file's own channel count.
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        stbi_set_flip_vertically_on_load(0);
        if (px) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
            stbi_image_free(px);
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            spdlog::error("renderer: {}: cannot read the texture ({})", path, stbi_failure_reason());
            // A file that cannot be read becomes one white texel, which is cached like any other
            // texture, so the error is logged once per name and the file is not tried again.
            const uint8_t white[4] = {255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            // This texture has no mipmaps, and GL's default minifying filter would need them.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        textures[name] = t;
        return t;
    }

    // +1 when every instance keeps its mesh's handedness, -1 when every one
    // mirrors it (a negative scale), 0 when they are mixed.
    static int handedness(const DrawBatch& b) {
        int pos = 0, neg = 0;
        for (const InstanceData& in : b.instances) {
            const float* m = in.model;
            // Determinant of the upper 3x3 part of the column-major matrix. A scale of (-1, 1, 1)
            // gives a negative value, (-1, -1, 1) a positive one, since two mirrors cancel. Zero
            // counts as positive.
            const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) +
                              m[8] * (m[1] * m[6] - m[2] * m[5]);
            (det < 0.0f ? neg : pos) = 1;
        }
        return pos && neg ? 0 : neg ? -1 : 1;
    }

    // Points the instance attributes of the bound mesh at `first` instance of the buffer.
    static void point_instances(size_t first) {
        // The offset to the first instance is built into the pointers, so this has to run again
        // for each range drawn. Both the mesh's vertex array and the instance buffer must be
        // bound, as glVertexAttribPointer records the buffer bound at that moment.
        const size_t base = first * sizeof(InstanceData);
        const GLsizei stride = sizeof(InstanceData);
        // The four matrix columns lie 16 bytes apart, starting at the instance's first byte:
        // `model` must stay the first member of InstanceData.
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, colour)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, shape)));
    }
};

GlRenderer::GlRenderer(RendererDef def) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.def = def;
    m.scene.id = gl::build_program("scene", shaders::kSceneVertex, shaders::kSceneFragment);
    m.shadow.id = gl::build_program("shadow", shaders::kShadowVertex, shaders::kShadowFragment);
    m.sky.id = gl::build_program("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    m.particles.id = gl::build_program("particle", shaders::kParticleVertex, shaders::kParticleFragment);
    // Pushed in id order, because a batch's mesh id indexes this vector directly.
    for (int i = 0; i < int(builtin_mesh_names().size()); ++i) m.meshes.push_back(m.upload(make_builtin_mesh(i)));
    m.shadow_box = m.upload(make_plain_box());
    for (int i = 0; i < int(builtin_mesh_names().size()); ++i) {
        const MeshData d = make_shadow_mesh(i), far = make_far_mesh(i);
        m.shadow_meshes.push_back(d.indices.empty() ? Impl::Mesh{} : m.upload(d));
        m.far_meshes.push_back(far.indices.empty() ? Impl::Mesh{} : m.upload(far));
    }
    glGenBuffers(1, &m.instances);
    // The sky triangle reads no attributes, but a core profile still wants a vertex array bound to
    // draw.
    glGenVertexArrays(1, &m.empty_vao);
    if (def.shadow_size > 0) m.shadow_maps = std::make_unique<ShadowMaps>(def.shadow_size);
    glGenVertexArrays(1, &m.particle_vao);
    glBindVertexArray(m.particle_vao);
    // Two triangles that form a unit square around the origin, as x, y pairs.
    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenBuffers(1, &m.particle_corners);
    glBindBuffer(GL_ARRAY_BUFFER, m.particle_corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &m.particle_instances);
    glBindBuffer(GL_ARRAY_BUFFER, m.particle_instances);
    // Three vec4 per particle, a stride of 12 floats that must match the array packed in draw().
    // The buffer has no storage yet; the pointers record its name, so giving it new data each
    // frame leaves them valid.
    for (GLuint a = 1; a <= 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float), reinterpret_cast<void*>((a - 1) * 4 * sizeof(float)));
    }
    glBindVertexArray(0);
    m.ui = std::make_unique<UiPass>();
}

GlRenderer::~GlRenderer() {
    Impl& m = *impl_;
    m.ui.reset();
    // The other mesh sets join `meshes` so that one loop frees them all; empty slots are left out
    // as they own nothing.
    m.meshes.push_back(m.shadow_box);
    for (const auto* set : {&m.shadow_meshes, &m.far_meshes})
        for (const Impl::Mesh& mesh : *set)
            if (mesh.count > 0) m.meshes.push_back(mesh);
    for (auto& mesh : m.meshes) {
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ebo);
        glDeleteVertexArrays(1, &mesh.vao);
    }
    for (auto& [n, t] : m.textures) glDeleteTextures(1, &t);
    glDeleteBuffers(1, &m.instances);
    glDeleteBuffers(1, &m.particle_corners);
    glDeleteBuffers(1, &m.particle_instances);
    glDeleteVertexArrays(1, &m.particle_vao);
    glDeleteVertexArrays(1, &m.empty_vao);
    m.shadow_maps.reset();
    for (Program* p : {&m.scene, &m.shadow, &m.sky, &m.particles}) glDeleteProgram(p->id);
}

// Holds what the last draw() gathered; the next draw() fills it anew.
const RenderList& GlRenderer::render_list() const { return impl_->list; }

DrawStats GlRenderer::draw(Engine& e, const CameraPose& cam, int width, int height) {
    Impl& m = *impl_;
    DrawStats stats;
    GLint screen = 0;  // the framebuffer the frame goes to
    // Read before anything else is bound, since the shadow maps and the scene target change the
    // binding and the frame must end up here.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    const SceneLook& look = e.module_state<SceneLook>();
    const MaterialLibrary* lib = e.service<MaterialLibrary>();
    // Looks for the colour under the current theme, then under "default/", then takes `fallback`,
    // which also serves when there is no material library.
    auto theme_colour = [&](const char* what, Colour fallback) {
        const Material* mat = lib ? lib->find(look.theme + "/" + what) : nullptr;
        if (!mat && lib) mat = lib->find(std::string("default/") + what);
        return mat ? mat->colour : fallback;
    };
    const Colour sky_top = theme_colour("sky_top", Colour(0.45f, 0.68f, 0.95f, 1.0f));
    const Colour sky_horizon = theme_colour("sky_horizon", Colour(0.85f, 0.93f, 1.0f, 1.0f));
    const Colour ground = theme_colour("ambient_ground", Colour(0.95f, 0.85f, 0.72f, 1.0f));

    // Gather what the light and the camera need to see.
    const mat4 vp = view_projection(cam, aspect);
    const bool shadows = m.def.shadow_size > 0;
    // The light box is fitted even with shadows off, so its map size is kept at 1 or more.
    const int n = std::max(m.def.shadow_size, 1);
    const LightBox& box = m.light_box.fit(cam, aspect, look, m.last_bounds, n);
    const mat4 light_vp = box.view_proj;
    const Frustum view = Frustum::from_matrix(vp);
    const Frustum light = Frustum::from_matrix(light_vp);
    m.list.gather(e, &view, shadows ? &light : nullptr);
    m.last_bounds = m.list.bounds();

    // The texels of the kept map to redraw: all of it for a new light box
    // (unless the other kept map has it), else where the still casters
    // changed; what it owes from earlier frames is copied (shadow_maps.h).
    const TexelRect dirty = shadows ? m.shadow_maps->begin(light_vp, m.list.kept_changes()) : TexelRect{0, 0, 0, 0};
    const bool redraw_kept = !rect_empty(dirty);

    // All lists in one instance buffer: the scene's batches, the still
    // casters' (only when the kept map is redrawn), the moving casters'.
    static const std::vector<DrawBatch> none;
    // These pointers are read again by the draws below, so neither the render list nor
    // `kept_subset` may change before the shadow passes and the scene are done.
    const std::vector<DrawBatch>* lists[3] = {&m.list.batches(), redraw_kept ? &m.kept_casters(dirty, light_vp, n) : &none,
                                              shadows ? &m.list.moving_shadow_batches() : &none};
    size_t total = 0;
    for (auto* l : lists)
        for (const DrawBatch& b : *l) total += b.instances.size();
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    // Null data gives the buffer fresh storage, so draws still pending from the last frame keep
    // the old contents and the CPU need not wait for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total * sizeof(InstanceData)), nullptr, GL_STREAM_DRAW);
    // A turned mesh under kFarPixels across on the screen is drawn from its
    // far stand-in: such batches go up with their far instances first.
    constexpr float kFarPixels = 56.0f;
    // Pixels covered by one unit at distance 1. With a height of 1080 and a 60 degree view this is
    // 540 / tan(30) = about 935, so a mesh of size 1 counts as far beyond 935 / 56 = about 16.7
    // units.
    const float pixels_per_unit = float(height) * 0.5f / std::tan(glm::radians(cam.field_of_view) * 0.5f);
    auto far = [&](const InstanceData& in) {
        const float size = 1.0f / std::min({in.shape[0], in.shape[1], in.shape[2]});  // its largest scale
        const float d = glm::length(vec3(in.model[12], in.model[13], in.model[14]) - cam.position);
        // Multiplied out instead of divided by the distance; the small minimum keeps the limit
        // above zero for a camera right at the instance's origin.
        return size * pixels_per_unit < kFarPixels * std::max(d, 1e-3f);
    };
    // `firsts[k][i]` is where batch i of list k starts in the buffer, counted in instances.
    // `far_counts` runs parallel to the scene's batches only.
    std::vector<size_t> firsts[3], far_counts;
    size_t at = 0;
    for (int k = 0; k < 3; ++k)
        for (const DrawBatch& b : *lists[k]) {
            firsts[k].push_back(at);
            const InstanceData* data = b.instances.data();
            if (k == 0) {
                size_t n_far = 0;
                if (m.far_meshes[size_t(b.mesh)].count > 0) {
                    m.ordered.assign(b.instances.begin(), b.instances.end());
                    // Order is kept within both halves. With instances 1 and 3 of five far away
                    // the buffer gets 1, 3, 0, 2, 4 and `n_far` is 2.
                    n_far = size_t(std::stable_partition(m.ordered.begin(), m.ordered.end(), far) - m.ordered.begin());
                    data = m.ordered.data();
                }
                // Pushed for batches without a far mesh too, so that the index still matches the
                // batch.
                far_counts.push_back(n_far);
            }
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at * sizeof(InstanceData)), GLsizeiptr(b.instances.size() * sizeof(InstanceData)), data);
            at += b.instances.size();
        }
    // The scene's opaque closed meshes are drawn without their back faces
    // (half the pixels shaded, or less: a floor's underside is not shaded
    // before its top hides it). `vp` mirrors x, so which winding faces the
    // camera follows the sign of its determinant.
    const bool screen_ccw = glm::determinant(vp) < 0.0f;
    // `list`: 0 the scene, 1 the still casters, 2 the moving casters.
    auto draw_batches = [&](Program& p, int list, bool transparent) {
        int calls = 0;
        const bool shadow_pass = list != 0;
        const std::vector<DrawBatch>& batches = *lists[list];
        const std::vector<size_t>& first = firsts[list];
        for (size_t i = 0; i < batches.size(); ++i) {
            const DrawBatch& b = batches[i];
            // Shadow passes ignore `transparent` and draw each batch of their list.
            if (!shadow_pass && b.transparent != transparent) continue;
            // The shadow of a rounded box is drawn from a plain box (12 triangles).
            const bool proxy = shadow_pass && m.meshes[size_t(b.mesh)].bevelled;
            const Impl::Mesh& stand_in = m.shadow_meshes[size_t(b.mesh)];
            const Impl::Mesh& mesh = proxy ? m.shadow_box : shadow_pass && stand_in.count > 0 ? stand_in : m.meshes[size_t(b.mesh)];
            glUniform1i(p["u_bevelled"], proxy ? 2 : mesh.bevelled ? 1 : 0);
            if (!shadow_pass) {
                const int hand = mesh.closed && !transparent ? Impl::handedness(b) : 0;
                if (hand == 0) {
                    glDisable(GL_CULL_FACE);
                } else {
                    glEnable(GL_CULL_FACE);
                    // With the mirrored view `screen_ccw` is false: plain instances (hand 1) get
                    // GL_CW, mirrored ones (hand -1) GL_CCW.
                    glFrontFace(screen_ccw == (hand > 0) ? GL_CCW : GL_CW);
                }
                glUniform1i(p["u_textured"], b.texture ? 1 : 0);
                if (b.texture) {
                    // Unit 1 is made active before texture() is called, because a first load binds
                    // there too and would otherwise displace a shadow map on unit 0 or 2.
                    glActiveTexture(GL_TEXTURE1);
                    // Batch texture numbers start at 1, as 0 means untextured.
                    glBindTexture(GL_TEXTURE_2D, m.texture(m.list.textures()[size_t(b.texture) - 1], m.def.texture_dir));
                }
            }
            // With no far instances the first part is skipped and the second draws the whole
            // batch.
            const size_t n_far = shadow_pass ? 0 : far_counts[i];
            for (int part = 0; part < 2; ++part) {  // the far instances, then the others
                const size_t from = part == 0 ? 0 : n_far, count = part == 0 ? n_far : b.instances.size() - n_far;
                if (count == 0) continue;
                const Impl::Mesh& drawn = part == 0 ? m.far_meshes[size_t(b.mesh)] : mesh;
                glBindVertexArray(drawn.vao);
                glBindBuffer(GL_ARRAY_BUFFER, m.instances);
                Impl::point_instances(first[i] + from);
                glDrawElementsInstanced(GL_TRIANGLES, drawn.count, GL_UNSIGNED_INT, nullptr, GLsizei(count));
                ++calls;
            }
            if (!shadow_pass) stats.instances += int(b.instances.size());
        }
        return calls;
    };

    // Sets a known start, as the state may have been changed since the last frame. The shadow
    // passes never touch culling and depend on it being off here.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    if (shadows) {
        // The kept map is redrawn where the still casters changed (all of it
        // for a new light box), clipped to those texels; the moving casters
        // are drawn alone into the moving map (see shadow_maps.h).
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth away from the light, more on steep slopes, so lit surfaces do
        // not shade themselves.
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(m.shadow.id);
        if (redraw_kept) {
            m.shadow_maps->bind_kept(dirty);
            glUniformMatrix4fv(m.shadow["u_view_proj"], 1, GL_FALSE, &light_vp[0][0]);
            stats.shadow_calls += draw_batches(m.shadow, 1, false);
            // Must be off before later passes, since the scissor limits glClear as well as
            // drawing.
            glDisable(GL_SCISSOR_TEST);
            stats.kept_texels = (dirty[2] - dirty[0]) * (dirty[3] - dirty[1]);
        }
        mat4 moving_vp;
        // An empty list skips bind_moving() altogether. When it succeeds it supplies `moving_vp`,
        // which these casters are drawn with in place of the kept map's matrix.
        if (!lists[2]->empty() && m.shadow_maps->bind_moving(m.list.moving_bounds(), moving_vp)) {
            glUniformMatrix4fv(m.shadow["u_view_proj"], 1, GL_FALSE, &moving_vp[0][0]);
            stats.shadow_calls += draw_batches(m.shadow, 2, false);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const ShadowMaps::Read maps = shadows ? m.shadow_maps->read() : ShadowMaps::Read{};
    if (shadows) m.shadow_maps->end();

    // The scene: straight onto the screen, or under a budget into its own
    // target (at fewer pixels when the screen has more than the budget).
    int sw = width, sh = height;
    SceneTarget::scaled_size(width, height, m.def.pixel_budget, sw, sh);
    // Any budget sends the scene through its own target, even when the size comes out unchanged.
    const bool scaled = m.def.pixel_budget > 0;
    if (scaled) {
        if (!m.target) m.target = std::make_unique<SceneTarget>();
        m.target->bind(sw, sh);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screen));
        glViewport(0, 0, width, height);
    }
    stats.scene_pixels = int64_t(sw) * int64_t(sh);
    // Clearing depth obeys the depth mask, so writing has to be on first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int calls = 0;

    glEnable(GL_DEPTH_TEST);
    glUseProgram(m.scene.id);
    Program& p = m.scene;
    glUniformMatrix4fv(p["u_view_proj"], 1, GL_FALSE, &vp[0][0]);
    // Taken from read() together with the textures, so that the lookup matrix belongs to the maps
    // being sampled.
    glUniformMatrix4fv(p["u_light_vp"], 1, GL_FALSE, &maps.light_vp[0][0]);
    // The direction must not be zero, which would normalize to NaN.
    const vec3 light_dir = glm::normalize(look.light_direction);
    const vec3 light_col = vec3(srgb_to_linear(look.light_colour)) * look.light_intensity;
    // Fog takes the horizon colour. These are converted to linear, while the sky program below
    // gets its colours as they are.
    const vec3 sky_lin = srgb_to_linear(sky_top), ground_lin = srgb_to_linear(ground), fog_lin = srgb_to_linear(sky_horizon);
    glUniform3fv(p["u_light_dir"], 1, &light_dir.x);
    glUniform3fv(p["u_light_colour"], 1, &light_col.x);
    glUniform3fv(p["u_sky_colour"], 1, &sky_lin.x);
    glUniform3fv(p["u_ground_colour"], 1, &ground_lin.x);
    glUniform1f(p["u_ambient"], look.ambient);
    glUniform1f(p["u_shadow_strength"], look.shadow_strength);
    glUniform3fv(p["u_camera"], 1, &cam.position.x);
    glUniform3fv(p["u_fog_colour"], 1, &fog_lin.x);
    glUniform2f(p["u_fog"], look.fog_start, look.fog_end);
    glUniform1i(p["u_shadows"], shadows ? 1 : 0);
    // Receivers read the map a texel off their surface, and a fiftieth of a unit nearer the sun.
    glUniform1f(p["u_normal_offset"], shadows ? box.texel : 0.0f);
    // Turns world units into light depth: with a range of 50 the bias is 0.02 / 50 = 0.0004.
    glUniform1f(p["u_shadow_bias"], 0.02f / std::max(box.depth_range, 1e-3f));
    // Unit 0 holds the kept map, 1 the batch's texture, 2 the moving map. Draws of batches rebind
    // unit 1 only, so the maps stay in place for the transparent pass.
    glUniform1i(p["u_shadow"], 0);
    glUniform1i(p["u_tex"], 1);
    glUniform1i(p["u_moving_shadow"], 2);
    glUniform4fv(p["u_moving_window"], 1, &maps.window.x);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, maps.moving);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, maps.kept);
    calls += draw_batches(p, 0, false);
    // The last batch may have left culling on, which could drop the sky triangle.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    // Sky: one triangle at the far plane, shading only where the scene left the depth clear.
    glDepthFunc(GL_LEQUAL);
    // Depth writing stays off from here through the transparent meshes and particles: they are
    // hidden by opaque meshes but not by each other.
    glDepthMask(GL_FALSE);
    glUseProgram(m.sky.id);
    glUniform3fv(m.sky["u_top"], 1, &sky_top.r);
    glUniform3fv(m.sky["u_horizon"], 1, &sky_horizon.r);
    glBindVertexArray(m.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++calls;
    glDepthFunc(GL_LESS);

    // Uniforms stay with their program, so those set for the opaque pass still hold.
    glUseProgram(m.scene.id);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it builds up as coverage: 0.5 drawn over an opaque pixel
    // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    calls += draw_batches(p, 0, true);

    // Particles: camera-facing quads, blended, not writing depth.
    gather_particles(e, m.sparks);
    if (!m.sparks.empty()) {
        m.staging.clear();
        for (const ParticleQuad& q : m.sparks) {
            // Packed as the three vec4 attributes set up in the constructor; the last float is
            // padding.
            const float v[12] = {q.centre.x, q.centre.y, q.centre.z, q.size, q.colour.r, q.colour.g, q.colour.b, q.colour.a,
                                 q.angle, q.aspect, q.round, 0.0f};
            m.staging.insert(m.staging.end(), v, v + 12);
        }
        glUseProgram(m.particles.id);
        glUniformMatrix4fv(m.particles["u_view_proj"], 1, GL_FALSE, &vp[0][0]);
        // The camera's own axes in world space, from which the quads are spread so that they face
        // the view.
        const vec3 right = cam.rotation * vec3(1, 0, 0), up = cam.rotation * vec3(0, 1, 0);
        glUniform3fv(m.particles["u_right"], 1, &right.x);
        glUniform3fv(m.particles["u_up"], 1, &up.x);
        glBindVertexArray(m.particle_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.particle_instances);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.staging.size() * sizeof(float)), m.staging.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(m.sparks.size()));
        ++calls;
        stats.particles = int(m.sparks.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    // Comes before the interface, which is then drawn at the full window size whatever the pixel
    // budget.
    if (scaled) {
        m.target->present(GLuint(screen), width, height);
        ++calls;
    }

    if (auto* ui = e.service<ui::UiSystem>()) {
        ui->set_screen(width, height);
        ui->build(m.quads);
        stats.ui_calls = m.ui->draw(*ui, m.quads, width, height);
    }
    stats.draw_calls = stats.shadow_calls + calls + stats.ui_calls;
    return stats;
}

// Returns RGBA bytes, top row first, from whichever framebuffer is bound for reading. It waits for
// pending drawing to finish.
std::vector<uint8_t> GlRenderer::read_pixels(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows start at the bottom; images start at the top.
    std::vector<uint8_t> flipped(px.size());
    const size_t row = size_t(width) * 4;
    // With a height of 3, output rows 0, 1, 2 come from GL rows 2, 1, 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(px.begin() + long(size_t(height - 1 - y) * row), row, flipped.begin() + long(size_t(y) * row));
    return flipped;
}

}  // namespace ss
