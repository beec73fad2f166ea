#include "game/play/swipe_control.h"

#include "game/screens/ingame_screens.h"

#include <cmath>

namespace game {

void SwipeControl::on_first_frame() { manaUI = engine().find_component<ManageUi>(); }

void SwipeControl::Reset_Positions() {
    Start_Position = ss::vec2(0.0f);
    Actual_Position = ss::vec2(0.0f);
    distance_of_2positions = ss::vec2(0.0f);
    is_swipe = false;
}

void SwipeControl::on_frame() {
    swipe_left = swipe_right = swipe_up = swipe_down = false;

    const ss::InputState& in = engine().input();
    // A press while winlevel holds is ignored, and the release is tested instead.
    if (in.pointer_down && !winlevel) {
        is_swipe = true;
        Start_Position = in.pointer;
    } else if (in.pointer_up) {
        Reset_Positions();
    }

    distance_of_2positions = ss::vec2(0.0f);
    if (is_swipe) {
        Actual_Position = in.pointer;
        distance_of_2positions = Actual_Position - Start_Position;
    }

    if (!(glm::length(distance_of_2positions) > deadzone)) return;

    const float dx = distance_of_2positions.x;
    const float dy = distance_of_2positions.y;
    if (std::fabs(dx) > std::fabs(dy)) {
        if (dx > 0.0f) swipe_right = true;
        else swipe_left = true;
        spdlog::debug("left");
    } else {
        if (dy > 0.0f) swipe_up = true;
        else swipe_down = true;
    }
    Reset_Positions();
}

}  // namespace game
