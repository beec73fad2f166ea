/*
 * Raises the stored level index and reloads the running scene, with pressed_ letting one
 * successful press through per component.
 */
#include "game/screens/next_level.h"

#include "game/progress/game_manager.h"
#include "game/screens/ManageUi.h"

#include <limits>

namespace game {

void NextLevel::BTN_NextLevel() {
    if (pressed_) return;
    play_sound("button");
    GameManager& gm = *GameManager::instance;
    const int level = gm.getLevel();
    if (level == std::numeric_limits<int>::max()) throw std::runtime_error("the level index is at its limit");
    // Set only once the limit check has passed, so a press that throws does not lock the button.
    pressed_ = true;
    spdlog::info("screens: next level, index {}", level + 1);
    gm.setLevel(level + 1);
    engine().load_scene(engine().active_scene().index);
}

void register_next_level(ss::Registry& r) {
    r.add<NextLevel>("NextLevel").method("BTN_NextLevel", &NextLevel::BTN_NextLevel);
}

}  // namespace game
