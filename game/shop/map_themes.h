// The map themes of the game: what map index 0..5 (the map the shop sells
// and "activmap" stores) means on screen. Each theme is a material set of
// assets/materials.json ("default/floor", "theme1/wall" ...) that names the
// same materials as every other theme, so a board painted in one set can be
// repainted in another by swapping the set.
//
//   map_themes()          the table, by map index: material set and shop name
//   map_theme_set(i)      the set of map i; "default" for an index out of range
//   is_theme_set(set)     true for one of the table's sets
//   restyle_scene(e, set) repaints every mesh of the scene whose material
//                         belongs to a theme set with the same material of
//                         `set` (floor, walls, pieces, road, cubes, character
//                         parts); materials of no theme set (skins, map
//                         models, UI) keep theirs. Materials `set` lacks keep
//                         theirs as well.
#pragma once

#include "engine/core/engine.h"

#include <array>
#include <string_view>

namespace game::shop {

struct MapTheme {
    std::string_view set;   // material set
    std::string_view name;  // what the shop calls it
};

inline constexpr int kMapThemeCount = 6;
const std::array<MapTheme, kMapThemeCount>& map_themes();
std::string_view map_theme_set(int map_index);
bool is_theme_set(std::string_view set);
void restyle_scene(ss::Engine& e, std::string_view set);

}  // namespace game::shop
