// SwipeControl: turns the primary pointer into at most one swipe per frame.
//
// A press starts tracking at the press event's own position. As soon as the
// pointer has travelled more than the dead zone from there, one of the four
// flags is raised for this frame and the press is forgotten, so one press
// gives at most one swipe. A release decides too, from the release event's
// position: a flick whose press and release fall within one or two frames
// counts although the pointer never stood beyond the dead zone at the end
// of a frame. A tap (press and release within the dead zone) never swipes;
// a press the UI took (a button, a panel's backdrop) never starts tracking.
//
// `deadzone` is in units of the 1080 x 1920 reference canvas: the pixels it
// stands for scale with the drawable as the UI does (120 units are 60 px on
// a 540 x 960 window), so a swipe is the same share of any screen. Without
// a UI service (bare tests) a unit is a pixel.
//
// The flags are cleared at the start of every per-frame step; the player
// reads them in its own per-frame step. When one frame holds two swipes
// (the end of one press and a whole flick after it), the second is raised
// in the next frame. Positions are pixels, y upwards, as the engine's input
// reports them.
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
    float deadzone = 120.0f;   // reference-canvas units of travel that must be exceeded
    bool winlevel = false;     // while true, new presses are not tracked

    // The dead zone in pixels of the current drawable.
    float deadzone_pixels() const;

    void on_first_frame() override;
    void on_frame() override;

private:
    friend struct SwipeControlProbe;  // tests read the private positions
    void Reset_Positions();
    // Raises (or holds for the next frame) the swipe of a travel beyond the
    // dead zone and forgets the press; false when the travel is too short.
    bool decide(ss::vec2 travel, float zone);

    ss::vec2 Start_Position{0.0f};
    ss::vec2 Actual_Position{0.0f};
    ss::vec2 distance_of_2positions{0.0f};
    char held_ = 0;  // a swipe decided in a frame that had one already: 'L', 'R', 'U', 'D'
    ss::Ref<ManageUi> manaUI;
};

}  // namespace game
