// Registers the screen components.
#include "game/screens/register.h"

#include "engine/core/registry.h"
#include "game/screens/ManageUi.h"

namespace game {

void register_screens(ss::Registry& r) {
    r.add<ManageUi>("ManageUi")
        .method("hide_swipe_panel", &ManageUi::hide_swipe_panel)
        .method("show_win", &ManageUi::show_win)
        .method("show_lose", &ManageUi::show_lose)
        .method("RoadWin", &ManageUi::RoadWin);
}

}  // namespace game
