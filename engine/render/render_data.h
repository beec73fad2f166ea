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
    Colour colour{1.0f};  // sRGB; alpha < 1 draws blended (ice)
    std::string texture;  // optional PNG in assets/textures, multiplied with the colour
    float emission = 0.0f;  // share of the colour that glows regardless of light
    float tiles = 0.0f;     // > 0: hairline joints every `tiles` world units on x and z (floor tiles)
    float matte = 0.0f;     // share of the light's highlight the surface does not show (1: none; dark wells)
};

// The project's materials by name. A name "SET/what" puts the material in
// the material set SET (sets let one look be swapped for another: the same
// "what" in another set); a name without '/' belongs to no set.
class MaterialLibrary {
public:
    void add(Material m) { std::string n = m.name; by_name_[n] = std::move(m); ++version_; }
    // The material of that name, or nullptr.
    const Material* find(std::string_view name) const;
    size_t size() const { return by_name_.size(); }
    // Changes on every add (renderers re-resolve their materials).
    uint64_t version() const { return version_; }
    // True when some material belongs to the set.
    bool has_set(std::string_view set) const;

    // The set of a material name ("" when it has none) and the name of the
    // same material in another set ("candy/wall" in "night": "night/wall";
    // a name without a set is returned as it is).
    static std::string_view set_of(std::string_view material);
    static std::string in_set(std::string_view material, std::string_view set);

private:
    std::map<std::string, Material, std::less<>> by_name_;
    uint64_t version_ = 0;
};

// The look of the scene: which material set paints the sky and the fog, and
// the light. One per engine (Engine::module_state<SceneLook>()); game code
// may change `theme` at any time (it is read every frame).
struct SceneLook {
    std::string theme = "default";         // material set: sky from SET/sky_top and SET/sky_horizon
    vec3 light_direction{-0.4f, -1.0f, -0.3f};  // the way the light travels
    Colour light_colour{1.0f, 0.96f, 0.9f, 1.0f};
    float light_intensity = 1.1f;
    float ambient = 0.55f;                 // hemisphere ambient strength
    float shadow_strength = 0.4f;          // share of the light a shadow takes away
    float fog_start = 90.0f, fog_end = 260.0f;  // world units from the camera
    float shadow_reach = 130.0f;           // shadows within this distance of the camera
    // World box the shadow map covers, fixed while it does not change (the
    // level sets it to the ground its camera can see); empty extent: what
    // the camera sees within shadow_reach.
    Bounds shadow_region;
};

// Local bounds of the built-in meshes (engine/render/meshes.h): "cube",
// "sphere", "cone", "wedge", "ring", "arrow", "turn", "glyph0".."glyph9",
// "glyph_x" (1x1x1 around the
// origin), "plane" (1x1 on y = 0), "cylinder", "capsule" (diameter 1,
// height 2), "quad" (1x1 facing -z); unknown names: an empty box.
Bounds mesh_local_bounds(std::string_view mesh);
// The world box around `local` under `m`: its centre moved by the whole
// matrix, its extent by the rotation and scale, made positive.
Bounds transform_box(const mat4& m, const Bounds& local);

class MeshRenderer : public Component {
public:
    std::string mesh = "cube";
    std::vector<MaterialRef> materials;
    Colour tint{1.0f};

    void on_create() override;  // enrols with the engine's list of renderers

    // World-space axis-aligned bounds of the mesh under the object's transform.
    Bounds bounds() const;
    // The first material (what the game calls "the material"); empty name if none.
    const MaterialRef& material() const;
    void set_material(MaterialRef m);

private:
    friend class RenderList;
    // What the renderer resolved from the names, kept until they change.
    struct DrawCache {
        std::string mesh_name, material_name;
        int mesh_id = -1, texture = 0;
        Bounds local;
        const Material* material = nullptr;
        uint64_t library_version = 0;
        bool material_known = false;
    };
    DrawCache draw_cache_;
};

// A particle effect: while it plays, the renderer draws `count` camera-facing
// quads that fly out of the object's position (stateless: each particle's
// path is a function of its index and the time since play()).
enum class ParticleKind : int32_t { Burst = 0, Confetti = 1, Ring = 2 };

class ParticleEffect : public Component {
public:
    float duration = 1.0f;   // seconds a play lasts
    bool play_on_create = false;
    ParticleKind kind = ParticleKind::Burst;  // burst: sparks out and up; confetti: up then fluttering down; ring: a flat expanding ring
    int32_t count = 40;
    Colour colour{1.0f, 0.85f, 0.3f, 1.0f};
    Colour colour2{1.0f, 0.4f, 0.6f, 1.0f};  // particles mix between the two colours
    float size = 0.6f;       // world units
    float speed = 10.0f;     // world units per second

    void play();
    void stop();
    bool playing() const { return playing_; }
    int play_count() const { return plays_; }
    float elapsed() const { return elapsed_; }  // seconds since the last play()
    // Shown: the effect's object is active in the scene.
    bool shown() const { return object().active_in_hierarchy(); }

    void on_create() override;  // enrols with the engine's list of effects; plays when play_on_create
    void on_frame() override;

private:
    bool playing_ = false;
    int plays_ = 0;
    float elapsed_ = 0.0f;
};

// Sets the scene's material set (SceneLook::theme: sky, fog, ambient) when created.
class Environment : public Component {
public:
    std::string theme = "default";
    void on_create() override;
    void set_theme(std::string t);  // changes the look now
};

// Registers MeshRenderer, ParticleEffect and Environment with their layout fields.
void register_render_components(Registry& r);

}  // namespace ss

namespace ss {
// Reads {"materials": {"name": {"colour": "#rrggbb" | [r, g, b(, a)], "texture": "file",
// "emission": e, "tiles": t, "matte": m}}}
// into the library; returns the errors as "file: /json/path: message" (none: empty).
std::vector<std::string> load_materials(MaterialLibrary& lib, const std::string& path);
}  // namespace ss
