/*
 * Reads the player's stored selections from GameManager and turns them into models, materials and
 * a sky. Model changes go through swap_model, which replaces the handle held by the caller; board
 * paint goes through set_piece_material, one piece at a time. The map theme also goes into the
 * engine's SceneLook before the scene's meshes are restyled. Scenery is cleared after the map
 * model is swapped, because the search walks the model then in place.
 */
#include "game/shop/cosmetics.h"

#include "engine/anim/anim_controller.h"
#include "engine/render/render_data.h"
#include "game/progress/game_manager.h"
#include "game/shop/map_themes.h"

#include <algorithm>
#include <cmath>

namespace game::shop {

namespace {

GameManager& manager() { return *GameManager::instance; }

// Replaces `model` by a copy of `source` under `placement`.
void swap_model(ss::ObjectRef& model, ss::ObjectRef placement, ss::TemplateRef source) {
    if (source.empty() || !source.object().alive())
        throw ss::MissingReference("the model template is empty or gone");
    // `model` is the caller's own field, so the assignment below replaces the handle of the object
    // destroyed here. A repeated call then destroys the previous copy.
    model.destroy();
    model = placement.engine().instantiate(source, placement);
}

void set_piece_material(ss::ObjectRef piece, const ss::MaterialRef& m) {
    ss::Ref<ss::MeshRenderer> r = piece.get<ss::MeshRenderer>();
    if (r.empty()) throw ss::MissingReference("board piece '" + piece.name() + "' has no mesh renderer");
    r->set_material(m);
}

// Scenery this wide or wider is ground, not a piece standing on it.
constexpr float kGroundSize = 50.0f;
// World units kept free of scenery around the board's walls.
constexpr float kSceneryMargin = 1.0f;

// Depth-first walk that compares footprints on x and z only; height plays no part. Ground-sized
// nodes are not tested themselves, but their children are.
void hide_scenery_within(ss::ObjectRef node, ss::vec3 lo, ss::vec3 hi) {
    for (int i = 0; i < node.child_count(); ++i) {
        const ss::ObjectRef c = node.child(i);
        const ss::vec3 s = c.lossy_scale();
        if (std::max(std::fabs(s.x), std::fabs(s.z)) < kGroundSize) {
            // The larger side counts both ways: a 4 by 2 bush gets r = 0.5 * 4 + 1 = 3. With the
            // walls ending at x = 10, it overlaps on x at 12 (12 - 3 = 9) but not at 13.
            const float r = 0.5f * std::max(std::fabs(s.x), std::fabs(s.z)) + kSceneryMargin;
            const ss::vec3 p = c.position();
            if (p.x + r > lo.x && p.x - r < hi.x && p.z + r > lo.z && p.z - r < hi.z) {
                c.set_active(false);
                // The children go dark with their parent, so there is no need to walk them.
                continue;
            }
        }
        hide_scenery_within(c, lo, hi);
    }
}

}  // namespace

void clear_board_of_scenery(ss::Engine& e, ss::ObjectRef model) {
    if (!model.alive()) return;
    bool any = false;
    ss::vec3 lo(0.0f), hi(0.0f);
    for (ss::ObjectRef w : e.find_all_with_tag("wall")) {
        if (!w.alive()) continue;
        // A mirrored wall has a negative scale; without abs its low and high corners would change
        // places.
        const ss::vec3 c = w.position(), half = glm::abs(w.lossy_scale()) * 0.5f;
        // The first live wall sets the box outright. Merging it with the initial zeros would
        // stretch the box to the world origin.
        lo = any ? glm::min(lo, c - half) : c - half;
        hi = any ? glm::max(hi, c + half) : c + half;
        any = true;
    }
    if (any) hide_scenery_within(model, lo, hi);
}

void show_selected_skin(ss::ObjectRef& character_model, ss::ObjectRef placement, ss::Ref<ss::AnimController>& anim) {
    GameManager& gm = manager();
    const int skin = gm.getactivSkin();
    if (skin == 0) return;
    swap_model(character_model, placement, ss::at(gm.PlayersList, skin));
    // The old controller belonged to the destroyed model, so it is fetched again from the copy.
    anim = character_model.get<ss::AnimController>();
}

void give_board_materials(const std::vector<ss::ObjectRef>& change_ice, const std::vector<ss::ObjectRef>& change_ground,
                          const std::vector<ss::ObjectRef>& ice) {
    GameManager& gm = manager();
    for (ss::ObjectRef group : change_ice)
        for (int k = 0, n = group.child_count(); k < n; ++k)
            set_piece_material(group.child(k), ss::at(gm.dinimal, gm.getMaterial()));
    for (ss::ObjectRef group : change_ground)
        for (int k = 0, n = group.child_count(); k < n; ++k)
            set_piece_material(group.child(k), ss::at(gm.diban, gm.getMaterialdiban()));
    // Ice keeps looking like ice: the selected theme's ice, not its cubes.
    const std::string ice_material = std::string(map_theme_set(gm.getMaterialdiban())) + "/ice";
    // Named directly instead of taken from a list: ground index 2 gives "theme2/ice".
    for (ss::ObjectRef piece : ice) set_piece_material(piece, ss::MaterialRef{ice_material});
}

void show_selected_sky(ss::Engine& e) {
    const std::string_view set = map_theme_set(manager().getactivmap());
    e.module_state<ss::SceneLook>().theme = std::string(set);
    restyle_scene(e, set);
}

}  // namespace game::shop

namespace game {

void animskin::activetedSkin() {
    GameManager& gm = *GameManager::instance;
    const int skin = gm.getactivSkinmenu();
    if (skin == 0) return;
    // Menu skin 1 is ListSkin[0], whereas PlayersList and MapList are indexed without the shift.
    shop::swap_model(character_model, chracter_placement, ss::at(gm.ListSkin, skin - 1));
}

void mapcontrol::activetedSkin() {
    GameManager& gm = *GameManager::instance;
    const int map = gm.getactivmap();
    // Map 0 skips only the swap; the clearing below still runs on the layout's model.
    if (map != 0) shop::swap_model(map_model, map_placement, ss::at(gm.MapList, map));
    // The theme's scenery is placed for a board of the usual size: on a
    // larger board, what would stand on the floor or the walls is hidden.
    shop::clear_board_of_scenery(engine(), map_model);
}

}  // namespace game
