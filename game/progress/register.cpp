// Registers the progress components (GameManager).
#include "engine/core/registry.h"
#include "game/progress/game_manager.h"
#include "game/progress/swipe_score.h"

namespace game {

// Has to run before anything creates these components by name. The strings are the registered
// names, separate from the C++ identifiers: after renaming a member, its string can stay as it was
// and data that uses the name still matches.
void register_progress(ss::Registry& r) {
    // The methods listed take either nothing or a single int. The accessors with two arguments
    // (setskin, setmap), the float setscorecoin and the getters are reached from C++ only.
    // level_par and last_swipes are left out as well: they are results of placing and finishing a
    // level, not settings.
    r.add<GameManager>("GameManager")
        .field("LevelsContenu", &GameManager::LevelsContenu)
        .field("PlayersList", &GameManager::PlayersList)
        .field("MapList", &GameManager::MapList)
        .field("ListSkin", &GameManager::ListSkin)
        .field("diban", &GameManager::diban)
        .field("dinimal", &GameManager::dinimal)
        .field("effectPipe", &GameManager::effectPipe)
        .field("smokeEffect", &GameManager::smokeEffect)
        .field("firtCamera", &GameManager::firtCamera)
        .field("SecCamera", &GameManager::SecCamera)
        .field("camera", &GameManager::camera)
        .field("gamoject", &GameManager::gamoject)
        .field("check", &GameManager::check)
        .method("instantiateLevel", &GameManager::instantiateLevel)
        .method("LevelToLoad", &GameManager::LevelToLoad)
        .method("onstartfirsttime", &GameManager::onstartfirsttime)
        .method("resetall", &GameManager::resetall)
        .method("setLevel", &GameManager::setLevel)
        .method("setcoin", &GameManager::setcoin)
        .method("setcountActive", &GameManager::setcountActive)
        .method("setcountActivemap", &GameManager::setcountActivemap)
        .method("setMenuActive", &GameManager::setMenuActive)
        .method("setpourcentage", &GameManager::setpourcentage)
        .method("setactivSkin", &GameManager::setactivSkin)
        .method("setshowskin", &GameManager::setshowskin)
        .method("setshowskin1", &GameManager::setshowskin1)
        .method("setactivSkinmenu", &GameManager::setactivSkinmenu)
        .method("setactivmap", &GameManager::setactivmap)
        .method("setMaterial", &GameManager::setMaterial)
        .method("setMaterialdiban", &GameManager::setMaterialdiban);
    // Adds LevelPar and SwipeScore, so one call of register_progress covers the whole group.
    register_swipe_score(r);
}

}  // namespace game
