// SwipeControl: turns the primary pointer into at most one swipe per frame.
//
// A press starts tracking; as soon as the pointer has travelled more than
// `deadzone` pixels from the press, one of the four flags is raised for this
// frame and the press is forgotten, so one press gives at most one swipe.
// The flags are cleared at the start of every per-frame step; the player
// reads them in its own per-frame step. Positions are pixels, y upwards, as
// the engine's input reports them.
#pragma once

#include "engine/core/engine.h"

namespace game {

class ManageUi;

class SwipeControl : public ss::Component {
public:
    bool is_swipe = false;     // a press is being tracked
    bool swipe_left = false;   // raised in the last per-frame step
    bool swipe_right = false;
    bool swipe_up = false;
    bool swipe_down = false;
    float deadzone = 120.0f;   // pixels of travel that must be exceeded
    bool winlevel = false;     // while true, new presses are not tracked

    void on_first_frame() override;
    void on_frame() override;

private:
    friend struct SwipeControlProbe;  // tests read the private positions
    void Reset_Positions();

    ss::vec2 Start_Position{0.0f};
    ss::vec2 Actual_Position{0.0f};
    ss::vec2 distance_of_2positions{0.0f};
    ss::Ref<ManageUi> manaUI;
};

}  // namespace game
