// ManageUi: the in-game screen controller of a level scene.
//
// Level play talks to it through four calls: hide_swipe_panel() on every
// accepted swipe, show_win() and show_lose() on every fixed step of a won or
// lost level, and RoadWin() when the finish road starts. This first version
// only records the calls (counters that tests and tools read); the panels
// themselves come with the in-game screens.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>

namespace game {

class ManageUi : public ss::Component {
public:
    void hide_swipe_panel();  // the swipe hint goes away
    void show_win();          // asks for the win panel (repeated requests change nothing more)
    void show_lose();         // asks for the lose panel
    void RoadWin();           // the finish road has started

    // How often each call has been made since the component was created.
    int32_t hide_swipe_panel_calls = 0;
    int32_t show_win_calls = 0;
    int32_t show_lose_calls = 0;
    int32_t road_win_calls = 0;
};

}  // namespace game
