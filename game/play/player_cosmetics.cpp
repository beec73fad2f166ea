// The cosmetic steps of the player's first frame: the selected character
// skin and the selected map materials. The first frame calls activetedSkin()
// and then listAllMaterial(). They are the cosmetics' to fill in (the skin
// may replace `character_model` and `anim` with a copy of the selected skin
// under `chracter_placement`; the materials recolour `ice`, `changeIce` and
// `changeGround`); until the cosmetics exist they leave the level as laid out.
#include "game/play/player_control.h"

namespace game {

void PlayerControl::activetedSkin() {}

void PlayerControl::listAllMaterial() {}

}  // namespace game
