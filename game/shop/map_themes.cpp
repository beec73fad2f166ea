/*
 * Ties each map index to a material set and repaints the scene's meshes by swapping the set part
 * of their material names.
 */
#include "game/shop/map_themes.h"

#include "engine/render/render_data.h"
#include "engine/render/render_list.h"

namespace game::shop {

const std::array<MapTheme, kMapThemeCount>& map_themes() {
    static const std::array<MapTheme, kMapThemeCount> table = {{
        {"default", "Classic"},
        {"theme1", "Candy"},
        {"theme2", "Forest"},
        {"theme3", "Night"},
        {"theme4", "Desert"},
        {"theme5", "Ice"},
    }};
    return table;
}

std::string_view map_theme_set(int map_index) {
    // Indices -1 and 6 both fall back to entry 0.
    return map_index >= 0 && map_index < kMapThemeCount ? map_themes()[size_t(map_index)].set : map_themes()[0].set;
}

bool is_theme_set(std::string_view set) {
    for (const MapTheme& t : map_themes())
        if (t.set == set) return true;
    return false;
}

void restyle_scene(ss::Engine& e, std::string_view set) {
    const ss::MaterialLibrary* lib = e.service<ss::MaterialLibrary>();
    if (!lib || !lib->has_set(set)) return;
    for (ss::Handle h : e.module_state<ss::MeshRendererList>().renderers) {
        auto* r = static_cast<ss::MeshRenderer*>(e.find_component_ptr(h));
        // A listed handle may no longer resolve to a component.
        if (!r) continue;
        for (ss::MaterialRef& m : r->materials) {
            if (!is_theme_set(ss::MaterialLibrary::set_of(m.name)) || ss::MaterialLibrary::set_of(m.name) == set) continue;
            std::string other = ss::MaterialLibrary::in_set(m.name, set);
            // With `set` "theme3", "theme1/wall" becomes "theme3/wall", but only if the library
            // has it; otherwise the name stays untouched.
            if (lib->find(other)) m.name = std::move(other);
        }
    }
}

}  // namespace game::shop
