/*
 * Looks up materials by name, gives the boxes of built-in meshes and runs the render components.
 * Mesh renderers and effects push their handles into per-engine lists when created; the gathering
 * code walks those lists and removes handles that no longer resolve. An effect only keeps a clock
 * and a play count, from which its particles are computed, and Environment copies its theme into
 * the engine's SceneLook.
 */
#include "engine/render/render_data.h"

#include "engine/render/particles.h"
#include "engine/render/render_list.h"

#include <cmath>

namespace ss {

// The pointer stays good while other materials are added, since map nodes do not move; adding the
// same name again overwrites the material in place.
const Material* MaterialLibrary::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

bool MaterialLibrary::has_set(std::string_view set) const {
    if (set.empty()) return false;
    // The slash keeps "candy2/wall" from counting as set "candy". Names sort so that the first one
    // not below "candy/" starts with it if any does.
    const std::string prefix = std::string(set) + "/";
    auto it = by_name_.lower_bound(prefix);
    return it != by_name_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

std::string_view MaterialLibrary::set_of(std::string_view material) {
    const size_t slash = material.find('/');
    return slash == std::string_view::npos ? std::string_view() : material.substr(0, slash);
}

std::string MaterialLibrary::in_set(std::string_view material, std::string_view set) {
    const size_t slash = material.find('/');
    if (slash == std::string_view::npos) return std::string(material);
    // Only the part before the first slash is replaced: "a/b/c" in "x" becomes "x/b/c".
    return std::string(set) + std::string(material.substr(slash));
}

void MeshRenderer::on_create() { engine().module_state<MeshRendererList>().renderers.push_back(handle()); }

// Extents are half sizes: the cylinder's 1.0 on y makes it 2 units high.
Bounds mesh_local_bounds(std::string_view mesh) {
    if (mesh == "cube" || mesh == "cone" || mesh == "wedge" || mesh == "ring" || mesh == "arrow" || mesh == "turn" ||
        mesh.substr(0, 5) == "glyph")
        return {vec3(0.0f), vec3(0.5f)};
    if (mesh == "plane") return {vec3(0.0f), vec3(0.5f, 0.0f, 0.5f)};
    if (mesh == "sphere") return {vec3(0.0f), vec3(0.5f)};
    if (mesh == "cylinder" || mesh == "capsule") return {vec3(0.0f), vec3(0.5f, 1.0f, 0.5f)};
    if (mesh == "quad") return {vec3(0.0f), vec3(0.5f, 0.5f, 0.0f)};
    return {vec3(0.0f), vec3(0.0f)};
}

Bounds transform_box(const mat4& m, const Bounds& local) {
    vec3 e(0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) e[row] += std::fabs(m[col][row]) * local.extent[col];
    return {vec3(m * vec4(local.centre, 1.0f)), e};
}

Bounds MeshRenderer::bounds() const { return transform_box(object().world_matrix(), mesh_local_bounds(mesh)); }

const MaterialRef& MeshRenderer::material() const {
    // Gives the returned reference something lasting to point at when the list is empty.
    static const MaterialRef none;
    return materials.empty() ? none : materials.front();
}

void MeshRenderer::set_material(MaterialRef m) {
    if (materials.empty()) materials.push_back(std::move(m));
    else materials.front() = std::move(m);
}

void ParticleEffect::on_create() {
    engine().module_state<ParticleEffectList>().effects.push_back(handle());
    if (play_on_create) play();
}

// Calling this during a play starts it again from zero; the higher count also gives the particles
// a new scatter.
void ParticleEffect::play() {
    playing_ = true;
    elapsed_ = 0.0f;
    ++plays_;
}

void ParticleEffect::stop() { playing_ = false; }

void ParticleEffect::on_frame() {
    if (!playing_) return;
    elapsed_ += engine().time().delta;
    // elapsed_ may end past duration by part of a frame.
    if (elapsed_ >= duration) playing_ = false;
}

void Environment::on_create() { engine().module_state<SceneLook>().theme = theme; }

// Writing the theme field alone after creation leaves SceneLook as it was; this sets both.
void Environment::set_theme(std::string t) {
    theme = std::move(t);
    engine().module_state<SceneLook>().theme = theme;
}

void register_render_components(Registry& r) {
    r.add<Environment>("Environment").field("theme", &Environment::theme);
    r.add<MeshRenderer>("MeshRenderer")
        .field("enabled", &MeshRenderer::enabled)
        .field("mesh", &MeshRenderer::mesh)
        .field("materials", &MeshRenderer::materials)
        .field("tint", &MeshRenderer::tint);
    // The clock and play count are not registered as fields; play and stop are the registered way
    // to change them.
    r.add<ParticleEffect>("ParticleEffect")
        .field("enabled", &ParticleEffect::enabled)
        .field("duration", &ParticleEffect::duration)
        .field("play_on_create", &ParticleEffect::play_on_create)
        .field("kind", &ParticleEffect::kind)
        .field("count", &ParticleEffect::count)
        .field("colour", &ParticleEffect::colour)
        .field("colour2", &ParticleEffect::colour2)
        .field("size", &ParticleEffect::size)
        .field("speed", &ParticleEffect::speed)
        .method("play", &ParticleEffect::play)
        .method("stop", &ParticleEffect::stop);
}

}  // namespace ss
