// Registers the screen components.
#include "game/screens/register.h"

#include "engine/core/registry.h"
#include "game/screens/ingame_screens.h"
#include "game/screens/ads_overlay.h"
#include "game/screens/loading.h"
#include "game/screens/panel_motion.h"
#include "game/screens/scene_transition.h"
#include "game/screens/settings_key.h"
#include "game/screens/start_up.h"
#include "game/screens/ui_manager.h"

namespace game {

// Passes the same registry to each file's own register function. A component added to one of those
// files belongs in that file's function; this list changes only when a new register function joins
// it.
void register_screens(ss::Registry& r) {
    register_manage_ui(r);
    register_ui_manager(r);
    register_loading(r);
    register_start_up(r);
    register_scene_transition(r);
    register_ads_overlay(r);
    register_settings_key(r);
    register_panel_motion(r);
}

}  // namespace game
