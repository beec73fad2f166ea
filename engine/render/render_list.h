// What the renderer draws in a frame, gathered from the scene without GL:
// the enabled mesh renderers of active objects, culled to a view, sorted
// into batches of one mesh, one texture and one blend mode (one instanced
// draw call each).
//
// Gathering does no dynamic_cast and no map lookups per renderer: mesh
// renderers enrol themselves (MeshRenderer::on_create), world matrices are
// cached per object and recomputed only when the object's placement version
// or its parent's matrix changed, and each renderer keeps its resolved mesh
// id and material until their names change.
#pragma once

#include "engine/render/render_data.h"

#include <array>
#include <string>
#include <vector>

namespace ss {

// Per-instance data as the shaders read it.
struct InstanceData {
    float model[16];
    float colour[4];  // the material colour x tint, made linear (alpha as it was)
    float params[4];  // emission, tile size (0: none), matte, 0
    // 1 / the model's scale along its x, y, z columns, and the rounded box's
    // bevel radius in world units: what every vertex of the instance would
    // otherwise work out again.
    float shape[4];
};

struct DrawBatch {
    int mesh = 0;           // builtin_mesh_id
    int texture = 0;        // 0: none, else 1-based index into RenderList::textures()
    bool transparent = false;
    std::vector<InstanceData> instances;
};

// Six planes (a, b, c, d) with a point p inside when a*p.x + b*p.y + c*p.z + d >= 0 for all.
struct Frustum {
    std::array<vec4, 6> planes{};
    static Frustum from_matrix(const mat4& view_proj);
    // True unless the box lies wholly outside one plane.
    bool overlaps(const Bounds& b) const;
};

// World matrices of scene objects, kept across frames (indexed by object slot).
class WorldCache {
public:
    // The object's world matrix; `stamp`, when given, receives a number that
    // changes whenever the matrix is recomputed.
    const mat4& world(Engine& e, Handle obj, uint64_t* stamp = nullptr);
    void new_frame() { ++frame_; }
    uint64_t recomputed() const { return recomputed_; }  // matrices computed so far (for tests)

private:
    struct Entry {
        uint32_t generation = 0, version = 0;
        uint64_t parent_stamp = 0, stamp = 0, frame = 0;
        mat4 world{1.0f};
    };
    size_t compute(Engine& e, Handle obj);
    std::vector<Entry> entries_;
    uint32_t engine_ = 0;  // the engine the entries belong to (slots of another engine mean nothing here)
    uint64_t frame_ = 1, next_stamp_ = 1, recomputed_ = 0;
};

class RenderList {
public:
    // A caster whose world matrix changed within this many gathers counts as
    // moving: it is drawn into the shadow every frame instead of into the kept map.
    static constexpr uint64_t kSettleGathers = 30;
    // Casters less tall than this (world units) cast no shadow: marks and
    // rings lying on the floor would throw one a pixel or two long, and
    // drawing them into the map costs as much as a wall. (The thin cubes to
    // collect are just this tall: they keep theirs.)
    static constexpr float kMinCasterHeight = 0.249f;

    // Gathers the frame: batches() holds what overlaps `view` (everything
    // when null); the casters the light sees (overlapping `shadow`, none when
    // null; none less tall than kMinCasterHeight) are split into
    // shadow_batches(), the still ones, and moving_shadow_batches(), those
    // that moved lately (the character, its stack, tweened pieces). Clears
    // the previous batches.
    void gather(Engine& e, const Frustum* view, const Frustum* shadow = nullptr);
    const std::vector<DrawBatch>& batches() const { return batches_; }
    const std::vector<DrawBatch>& shadow_batches() const { return shadow_batches_; }
    const std::vector<DrawBatch>& moving_shadow_batches() const { return moving_shadow_batches_; }
    // Changes whenever the still casters (which, where, which mesh) change:
    // a caster starting or ceasing to move changes it once.
    uint64_t shadow_signature() const { return shadow_signature_; }
    // World boxes where the still casters changed in the last gather: where
    // one came (first seen, or settled), went (started moving, hidden,
    // destroyed, out of the light's view) or changed place or mesh; the kept
    // shadow map needs redrawing there only. Every caster of the first gather counts.
    const std::vector<Bounds>& kept_changes() const { return kept_changes_; }
    // World bounds of the moving casters (empty extent when none).
    const Bounds& moving_bounds() const { return moving_bounds_; }
    // Texture file names by id - 1.
    const std::vector<std::string>& textures() const { return textures_; }
    // World bounds of everything gathered for either list (empty extent when nothing).
    const Bounds& bounds() const { return bounds_; }
    int instance_count() const;
    WorldCache& world_cache() { return world_; }

private:
    int texture_id(const std::string& name);
    static void add(std::vector<DrawBatch>& to, int& last, int mesh, int texture, bool transparent, const InstanceData& inst);
    static void finish(std::vector<DrawBatch>& batches);
    // When a renderer's world matrix last changed (indexed by component slot).
    struct Motion {
        uint32_t generation = 0;
        uint64_t stamp = 0, moved_at = 0;
    };
    bool moving(Handle renderer, uint64_t stamp);
    // The still casters as they were at the last gather (indexed by component slot).
    struct Kept {
        uint32_t generation = 0;
        int mesh = 0;
        uint64_t stamp = 0, gather = 0;
        Bounds box;
        bool in = false;
    };
    void keep(Handle renderer, uint64_t stamp, int mesh, const Bounds& box);
    std::vector<Kept> kept_;
    std::vector<uint32_t> kept_slots_, next_kept_slots_;
    std::vector<Bounds> kept_changes_;
    std::vector<DrawBatch> batches_, shadow_batches_, moving_shadow_batches_;
    std::vector<std::string> textures_;
    std::vector<Motion> motion_;
    Bounds bounds_, moving_bounds_;
    WorldCache world_;
    uint64_t shadow_signature_ = 0, gathers_ = 0;
    uint32_t motion_engine_ = 0;
};

// The mesh renderers that enrolled in this engine (module state).
struct MeshRendererList {
    std::vector<Handle> renderers;
};

}  // namespace ss
