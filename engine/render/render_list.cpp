/*
 * Gathers the scene's mesh renderers into instanced batches for the view and for the shadow map.
 * RenderList::gather resolves each renderer's mesh and material, takes its matrix from WorldCache,
 * culls its box and adds an instance to the lists it belongs to. The matrix stamps from WorldCache
 * drive the shadow side: moving uses them to split casters into moving and still, and keep
 * compares them with the last gather to report the boxes that changed. Slots, stamps and histories
 * belong to one engine and are dropped when another is passed in.
 */
#include "engine/render/render_list.h"

#include "engine/render/meshes.h"

#include <algorithm>
#include <cmath>

namespace ss {

Frustum Frustum::from_matrix(const mat4& m) {
    Frustum f;
    const vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A point is in view when -w <= x, y, z <= w in clip space, so each plane is the w row plus or
    // minus another row. The planes are not normalised, which is enough for testing signs.
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    return f;
}

bool Frustum::overlaps(const Bounds& b) const {
    for (const vec4& p : planes) {
        const vec3 n(p);
        // The box's half size measured along the normal. It carries the same unnormalised length
        // as the distance below, so the two can be added.
        const float reach = std::fabs(n.x) * b.extent.x + std::fabs(n.y) * b.extent.y + std::fabs(n.z) * b.extent.z;
        if (glm::dot(n, b.centre) + p.w + reach < 0.0f) return false;
    }
    return true;
}

// Returns a slot index, not a reference, because the recursion into the parent may grow the table.
// An entry is reused while generation, placement version and parent stamp all match. Stamps are
// unique, so a recomputed or exchanged parent shows up as a different parent_stamp and the change
// runs down the whole chain.
size_t WorldCache::compute(Engine& e, Handle h) {
    if (e.id() != engine_) {
        entries_.clear();
        engine_ = e.id();
    }
    ObjectData* d = e.find_object_data(h);
    if (h.index >= entries_.size()) entries_.resize(size_t(h.index) + 1 + entries_.size() / 2);
    // A handle without an object still gets a valid slot, holding whatever matrix was there
    // before, so callers check the object first, as gather does.
    if (!d) return h.index;
    Entry* en = &entries_[h.index];
    // Checked once per frame: siblings share the work done for their parent, and a placement
    // changed after this check is picked up only after new_frame().
    if (en->frame == frame_ && en->generation == h.generation) return h.index;
    uint64_t parent_stamp = 0;
    size_t parent = SIZE_MAX;
    if (!d->parent.empty()) {
        parent = compute(e, d->parent);
        parent_stamp = entries_[parent].stamp;
        en = &entries_[h.index];  // the table may have grown
    }
    if (en->generation != h.generation || en->version != d->placement_version || en->parent_stamp != parent_stamp ||
        en->stamp == 0) {
        const mat4 local = glm::translate(mat4(1.0f), d->lpos) * glm::mat4_cast(d->lrot) * glm::scale(mat4(1.0f), d->lscale);
        en->world = parent == SIZE_MAX ? local : entries_[parent].world * local;
        en->generation = h.generation;
        en->version = d->placement_version;
        en->parent_stamp = parent_stamp;
        en->stamp = next_stamp_++;
        ++recomputed_;
    }
    en->frame = frame_;
    return h.index;
}

// The reference lasts until the next call, which may grow or clear the table.
const mat4& WorldCache::world(Engine& e, Handle h, uint64_t* stamp) {
    const Entry& en = entries_[compute(e, h)];
    if (stamp) *stamp = en.stamp;
    return en.world;
}

// Ids are positions plus one and names are never removed, so an id kept in a DrawCache stays
// valid.
int RenderList::texture_id(const std::string& name) {
    for (size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i] == name) return int(i) + 1;
    textures_.push_back(name);
    return int(textures_.size());
}

int RenderList::instance_count() const {
    int n = 0;
    for (const DrawBatch& b : batches_) n += int(b.instances.size());
    return n;
}

// `last` remembers the batch used by the previous add to the same list, so a run of like renderers
// skips the search. It is an index into `to`, so finish, which removes and reorders batches, must
// come after the last add.
void RenderList::add(std::vector<DrawBatch>& to, int& last, int mesh, int texture, bool transparent, const InstanceData& inst) {
    if (last < 0 || to[size_t(last)].mesh != mesh || to[size_t(last)].texture != texture ||
        to[size_t(last)].transparent != transparent) {
        last = -1;
        for (size_t k = 0; k < to.size(); ++k)
            if (to[k].mesh == mesh && to[k].texture == texture && to[k].transparent == transparent) last = int(k);
        if (last < 0) {
            to.push_back({mesh, texture, transparent, {}});
            last = int(to.size()) - 1;
        }
    }
    to[size_t(last)].instances.push_back(inst);
}

void RenderList::finish(std::vector<DrawBatch>& batches) {
    std::erase_if(batches, [](const DrawBatch& b) { return b.instances.empty(); });
    // Opaque first, then the transparent batches (drawn blended over them).
    std::stable_sort(batches.begin(), batches.end(), [](const DrawBatch& a, const DrawBatch& b) { return a.transparent < b.transparent; });
}

// Asked only for renderers that cast, so one that moved out of the light's sight counts as moving
// when it returns. A move noticed at gather 100 makes it moving through gather 129 and still again
// from 130.
bool RenderList::moving(Handle r, uint64_t stamp) {
    if (r.index >= motion_.size()) motion_.resize(size_t(r.index) + 1 + motion_.size() / 2);
    Motion& m = motion_[r.index];
    if (m.generation != r.generation || m.stamp == 0) {  // first seen: still until it moves
        m = {r.generation, stamp, 0};
        return false;
    }
    if (m.stamp != stamp) {
        m.stamp = stamp;
        m.moved_at = gathers_;
    }
    return m.moved_at != 0 && gathers_ - m.moved_at < kSettleGathers;
}

void RenderList::keep(Handle r, uint64_t stamp, int mesh, const Bounds& box) {
    if (r.index >= kept_.size()) kept_.resize(size_t(r.index) + 1 + kept_.size() / 2);
    Kept& k = kept_[r.index];
    if (!k.in || k.generation != r.generation || k.stamp != stamp || k.mesh != mesh) {
        // The old box must be redrawn as well as the new one, to clear the shadow left there. This
        // also covers a slot taken over by a new renderer.
        if (k.in) kept_changes_.push_back(k.box);
        kept_changes_.push_back(box);
        k = {r.generation, mesh, stamp, 0, box, true};
    }
    k.gather = gathers_;
    next_kept_slots_.push_back(r.index);
}

void RenderList::gather(Engine& e, const Frustum* view, const Frustum* shadow) {
    // Only the instances go; batches and their memory are reused, and those left empty are removed
    // by finish.
    for (DrawBatch& b : batches_) b.instances.clear();
    for (DrawBatch& b : shadow_batches_) b.instances.clear();
    for (DrawBatch& b : moving_shadow_batches_) b.instances.clear();
    world_.new_frame();
    // Must come before any call to moving, where a moved_at of 0 means "never moved".
    ++gathers_;
    if (e.id() != motion_engine_) {
        motion_.clear();
        kept_.clear();
        kept_slots_.clear();
        motion_engine_ = e.id();
    }
    kept_changes_.clear();
    next_kept_slots_.clear();
    const MaterialLibrary* lib = e.service<MaterialLibrary>();
    std::vector<Handle>& list = e.module_state<MeshRendererList>().renderers;
    vec3 lo(1e30f), hi(-1e30f);
    vec3 mlo(1e30f), mhi(-1e30f);
    int last = -1, last_shadow = -1, last_moving = -1;
    uint64_t signature = 0xCBF29CE484222325ull ^ e.id();
    for (size_t i = 0; i < list.size();) {
        Component* c = e.find_component_ptr(list[i]);
        if (!c) {  // destroyed: drop it from the list
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        ++i;
        auto* mr = static_cast<MeshRenderer*>(c);
        if (!mr->enabled) continue;
        const Handle owner = mr->object().handle();
        const ObjectData* d = e.find_object_data(owner);
        if (!d || !d->active_h || d->prototype) continue;
        MeshRenderer::DrawCache& dc = mr->draw_cache_;
        if (dc.mesh_id < 0 || dc.mesh_name != mr->mesh) {
            dc.mesh_name = mr->mesh;
            const int id = builtin_mesh_id(mr->mesh);
            dc.mesh_id = id < 0 ? 0 : id;  // unknown meshes draw as boxes of their bounds
            dc.local = mesh_local_bounds(id < 0 ? "cube" : mr->mesh);
        }
        const std::string& mat_name = mr->materials.empty() ? std::string() : mr->materials.front().name;
        // The library version is compared too, because adding a material can supply a missing name
        // or change the texture of a known one.
        if (!dc.material_known || dc.material_name != mat_name || (lib && dc.library_version != lib->version())) {
            dc.material_name = mat_name;
            dc.material = lib && !mat_name.empty() ? lib->find(mat_name) : nullptr;
            dc.library_version = lib ? lib->version() : 0;
            dc.texture = dc.material && !dc.material->texture.empty() ? texture_id(dc.material->texture) : 0;
            dc.material_known = true;
        }
        uint64_t stamp = 0;
        const mat4& w = world_.world(e, owner, &stamp);
        const Bounds wb = transform_box(w, dc.local);
        const bool seen = !view || view->overlaps(wb);
        // extent.y is half the height, hence the doubling.
        const bool casts = shadow && wb.extent.y * 2.0f >= kMinCasterHeight && shadow->overlaps(wb);
        if (!seen && !casts) continue;
        lo = glm::min(lo, wb.min());
        hi = glm::max(hi, wb.max());
        Colour col = mr->tint;
        float emission = 0.0f, tiles = 0.0f, matte = 0.0f;
        if (dc.material) {
            col *= dc.material->colour;
            emission = dc.material->emission;
            tiles = dc.material->tiles;
            matte = dc.material->matte;
        }
        // Tint and material alpha multiply, so either can make the instance blended.
        const bool transparent = col.a < 0.999f;
        InstanceData inst;
        std::copy(&w[0][0], &w[0][0] + 16, inst.model);
        // Approximates sRGB to linear; alpha is a share, not a light value, and stays as it is.
        for (int k = 0; k < 3; ++k) inst.colour[k] = std::pow(col[k], 2.2f);
        inst.colour[3] = col.a;
        // Column lengths are the scales along the model's axes; the floor keeps 1 / scale finite
        // for a flattened object.
        const vec3 scale = glm::max(vec3(glm::length(vec3(w[0])), glm::length(vec3(w[1])), glm::length(vec3(w[2]))), vec3(1e-5f));
        for (int k = 0; k < 3; ++k) inst.shape[k] = 1.0f / scale[k];
        // The bevel is 8% of the longest side but at most 45% of the shortest: scale (4, 1, 2)
        // gives 0.32, while (10, 0.5, 10) is held to 0.225 so that opposite bevels do not meet.
        inst.shape[3] = std::min(0.45f * std::min({scale.x, scale.y, scale.z}), 0.08f * std::max({scale.x, scale.y, scale.z}));
        inst.params[0] = emission;
        inst.params[1] = tiles;
        inst.params[2] = matte;
        inst.params[3] = 0.0f;
        if (seen) add(batches_, last, dc.mesh_id, dc.texture, transparent, inst);
        // A moving caster is not passed to keep, so if it was still before, the sweep after this
        // loop reports its old box.
        if (casts && moving(mr->handle(), stamp)) {
            add(moving_shadow_batches_, last_moving, dc.mesh_id, dc.texture, transparent, inst);
            mlo = glm::min(mlo, wb.min());
            mhi = glm::max(mhi, wb.max());
        } else if (casts) {
            add(shadow_batches_, last_shadow, dc.mesh_id, dc.texture, transparent, inst);
            keep(mr->handle(), stamp, dc.mesh_id, wb);
            // Each step depends on the one before, so the order in which casters are visited
            // counts as well as their values.
            for (uint64_t v : {uint64_t(mr->handle().index) << 32 | mr->handle().generation, stamp, uint64_t(dc.mesh_id)})
                signature = (signature ^ v) * 0x100000001B3ull;
        }
    }
    // Still casters of the last gather that are not still casters now.
    for (uint32_t slot : kept_slots_) {
        // keep stamped this gather's number on the casters that remain. Clearing `in` makes a
        // later return count as a new arrival, reporting only its new box.
        Kept& k = kept_[slot];
        if (k.in && k.gather != gathers_) {
            kept_changes_.push_back(k.box);
            k.in = false;
        }
    }
    kept_slots_.swap(next_kept_slots_);
    finish(batches_);
    finish(shadow_batches_);
    finish(moving_shadow_batches_);
    shadow_signature_ = signature;
    // With nothing added, lo is still above hi and the box is empty; testing x is enough because
    // the three axes are updated together.
    moving_bounds_ = mlo.x <= mhi.x ? Bounds{(mlo + mhi) * 0.5f, (mhi - mlo) * 0.5f} : Bounds{};
    bounds_ = lo.x <= hi.x ? Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f} : Bounds{};
}

}  // namespace ss
