/*
 * Adds one to a separate counter per call and touches no panel.
 */
#include "game/screens/ManageUi.h"

namespace game {

void ManageUi::hide_swipe_panel() { ++hide_swipe_panel_calls; }
void ManageUi::show_win() { ++show_win_calls; }
void ManageUi::show_lose() { ++show_lose_calls; }
void ManageUi::RoadWin() { ++road_win_calls; }

}  // namespace game
