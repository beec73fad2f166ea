// The cosmetic steps: the selected skin on the character and the selected
// map theme on the board, applied when a level starts. The shops only store
// the choices; these steps read them back through GameManager::instance
// ("activSkin", "activmaterial", "activmaterialdiban", "activmap",
// "activSkinmenu") and write nothing.
//
// PlayerControl's first frame calls these free functions (its methods
// activetedSkin and listAllMaterial are these with its own fields, the
// latter with the selected theme's sky too);
// animskin and mapcontrol do the same for a menu character and a map model
// on their own first frame. The templates and materials come from
// GameManager's lists: PlayersList by skin index, MapList by map index,
// ListSkin by menu skin index - 1, dinimal and diban by material index.
//
// A missing entry (no GameManager, a list too short, a piece without a mesh
// renderer) throws MissingReference and ends the step at the engine's
// boundary. A skin or map whose template is missing keeps the model the
// layout placed: the template is found before the old model is destroyed.
#pragma once

#include "engine/core/engine.h"

#include <vector>

namespace ss { class AnimController; }

namespace game::shop {

// Selected skin 0: nothing. Otherwise destroys `character_model`, copies
// PlayersList[skin] under `placement` (the template's own local placement)
// and stores the copy in `character_model` and its controller in `anim`.
void show_selected_skin(ss::ObjectRef& character_model, ss::ObjectRef placement, ss::Ref<ss::AnimController>& anim);

// Board materials, in this order: every direct child of each `change_ice`
// object gets dinimal[material index]; every direct child of each
// `change_ground` object gets diban[ground material index]; every `ice`
// object itself gets the ice of the ground material index's theme
// (map_themes.h). Deeper descendants keep theirs.
void give_board_materials(const std::vector<ss::ObjectRef>& change_ice, const std::vector<ss::ObjectRef>& change_ground,
                          const std::vector<ss::ObjectRef>& ice);

// The selected map theme ("activmap"; an unknown index: map 0) on the whole
// board and sky: the engine's SceneLook takes the theme's material set (sky
// and fog), and restyle_scene repaints every board mesh in it, walls, pieces
// and road included (map_themes.h). Without a material library only the sky.
void show_selected_sky(ss::Engine& e);
// Deactivates the scenery under `model` (bushes, rocks: anything narrower
// than the ground plane) that would stand within the board's walls (objects
// tagged "wall") or a unit beside them. Without walls nothing changes.
void clear_board_of_scenery(ss::Engine& e, ss::ObjectRef model);

}  // namespace game::shop

namespace game {

// Swaps a character model for the menu skin (ListSkin[activSkinmenu - 1]) on its first frame.
class animskin : public ss::Component {
public:
    ss::ObjectRef character_model;     // the character model now shown
    ss::ObjectRef chracter_placement;  // its parent

    void on_first_frame() override { activetedSkin(); }
    void activetedSkin();  // menu skin 0: the layout's model stays
};

// Swaps a map model for the selected map theme (MapList[activmap]) on its
// first frame, and clears the board of the theme's scenery.
class mapcontrol : public ss::Component {
public:
    ss::ObjectRef map_model;      // the map model now shown
    ss::ObjectRef map_placement;  // its parent

    void on_first_frame() override { activetedSkin(); }
    void activetedSkin();  // map 0: the layout's model stays
};

}  // namespace game
