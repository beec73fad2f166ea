// The cosmetic steps of the player's first frame: the selected character
// skin and the selected map materials and sky (game/shop/cosmetics.h does
// the work).
// The first frame calls activetedSkin() and then listAllMaterial().
#include "game/play/player_control.h"
#include "game/shop/cosmetics.h"

namespace game {

void PlayerControl::activetedSkin() { shop::show_selected_skin(character_model, chracter_placement, anim); }

void PlayerControl::listAllMaterial() {
    shop::give_board_materials(changeIce, changeGround, ice);
    shop::show_selected_sky(engine());
}

}  // namespace game
