// The loading screen and the filling bar of the start-up scene.
//
// Loading_ loads the scene named "Levels" in the background when its first
// frame comes, and shows the load's progress on `slider` (0..1) and on
// `text` ("50%"): the load reports 0.9 once the data is ready, so the shown
// value is progress / 0.9, at most 1. Activation is allowed from the first
// pass on, so the level replaces the loading screen as soon as it is ready.
// A load that cannot start (no such scene) or that fails ends the routine
// with a logged error; the screen then stays as it is.
//
// Load_game fills the slider on its own object at `speedFill` units per
// second and hides its parent object once the slider is full.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <string>

namespace game {

class Loading_ : public ss::Component {
public:
    ss::Ref<ss::ui::Slider> slider;
    ss::Ref<ss::ui::Label> text;

    void on_first_frame() override;  // starts loading()

private:
    ss::Routine loading();
};

class Load_game : public ss::Component {
public:
    ss::Ref<ss::ui::Slider> slider;
    float speedFill = 0.5f;  // slider units per second

    void on_first_frame() override;  // slider = the own object's
    void on_frame() override;
};

// A number as labels show floats: general notation, up to 7 significant
// digits, no trailing zeros ("50", "12.5", "33.33333").
std::string general_number(float v);

void register_loading(ss::Registry& r);

}  // namespace game
