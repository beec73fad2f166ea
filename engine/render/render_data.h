// Render data: what the renderer draws and what game code switches on and
// off. No GL here; the drawing backend reads these components each frame.
//
//   MeshRenderer    a named mesh with a list of materials and an on/off flag
//                   (the base `enabled`); bounds() is the world-space box.
//   ParticleEffect  an effect that game code shows (activates its object)
//                   and plays; playing() stays true for `duration` seconds.
//   MaterialLibrary the named materials of the project (a service).
//   mesh_local_bounds(name) the local box of the built-in meshes.
#pragma once

#include "engine/core/engine.h"

#include <map>
#include <string>
#include <vector>

namespace ss {

struct Material {
    std::string name;
    Colour colour{1.0f};
    std::string texture;  // optional image in assets/textures
};

class MaterialLibrary {
public:
    void add(Material m) { std::string n = m.name; by_name_[n] = std::move(m); }
    // The material of that name, or nullptr.
    const Material* find(std::string_view name) const;
    const Material& get_or_default(std::string_view name) const;  // white when unknown
    size_t size() const { return by_name_.size(); }

private:
    std::map<std::string, Material, std::less<>> by_name_;
};

// Local bounds of the built-in meshes: "cube" (1x1x1 around the origin),
// "plane" (1x1 on y = 0), "sphere" (diameter 1), "cylinder", "capsule"
// (diameter 1, height 2), "quad" (1x1 facing -z); unknown names: an empty box.
Bounds mesh_local_bounds(std::string_view mesh);

class MeshRenderer : public Component {
public:
    std::string mesh = "cube";
    std::vector<MaterialRef> materials;
    Colour tint{1.0f};

    // World-space axis-aligned bounds of the mesh under the object's transform.
    Bounds bounds() const;
    // The first material (what the game calls "the material"); empty name if none.
    const MaterialRef& material() const;
    void set_material(MaterialRef m);
};

class ParticleEffect : public Component {
public:
    float duration = 1.0f;   // seconds a play lasts
    bool play_on_create = false;

    void play();
    void stop();
    bool playing() const { return playing_; }
    int play_count() const { return plays_; }
    // Shown: the effect's object is active in the scene.
    bool shown() const { return object().active_in_hierarchy(); }

    void on_create() override { if (play_on_create) play(); }
    void on_frame() override;

private:
    bool playing_ = false;
    int plays_ = 0;
    float elapsed_ = 0.0f;
};

// Registers MeshRenderer and ParticleEffect with their layout fields.
void register_render_components(Registry& r);

}  // namespace ss

namespace ss {
// Reads {"materials": {"name": {"colour": "#rrggbb" | [r, g, b(, a)], "texture": "file"}}}
// into the library; returns the errors as "file: /json/path: message" (none: empty).
std::vector<std::string> load_materials(MaterialLibrary& lib, const std::string& path);
}  // namespace ss
