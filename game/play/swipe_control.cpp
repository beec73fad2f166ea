#include "game/play/swipe_control.h"

#include "engine/ui/ui_system.h"
#include "game/screens/ingame_screens.h"

#include <algorithm>
#include <cmath>

namespace game {

void SwipeControl::on_first_frame() { manaUI = engine().find_component<ManageUi>(); }

float SwipeControl::deadzone_pixels() const {
    const auto* ui = const_cast<SwipeControl*>(this)->engine().service<ss::ui::UiSystem>();
    if (!ui) return deadzone;
    // The canvas scale of the reference screen (engine/ui): one unit on a
    // 1080 x 1920 screen is one pixel.
    const float s = std::min(float(ui->width()) / 1080.0f, float(ui->height()) / 1920.0f);
    return deadzone * s;
}

void SwipeControl::Reset_Positions() {
    Start_Position = ss::vec2(0.0f);
    Actual_Position = ss::vec2(0.0f);
    distance_of_2positions = ss::vec2(0.0f);
    is_swipe = false;
}

bool SwipeControl::decide(ss::vec2 travel, float zone) {
    if (!(glm::length(travel) > zone)) return false;
    char dir = 0;
    if (std::fabs(travel.x) > std::fabs(travel.y)) {
        dir = travel.x > 0.0f ? 'R' : 'L';
        spdlog::debug("left");
    } else {
        dir = travel.y > 0.0f ? 'U' : 'D';
    }
    if (swipe_left || swipe_right || swipe_up || swipe_down) held_ = dir;
    else {
        swipe_left = dir == 'L';
        swipe_right = dir == 'R';
        swipe_up = dir == 'U';
        swipe_down = dir == 'D';
    }
    Reset_Positions();
    return true;
}

void SwipeControl::on_frame() {
    swipe_left = swipe_right = swipe_up = swipe_down = false;
    if (held_) {
        swipe_left = held_ == 'L';
        swipe_right = held_ == 'R';
        swipe_up = held_ == 'U';
        swipe_down = held_ == 'D';
        held_ = 0;
    }
    const float zone = deadzone_pixels();
    const ss::InputState& in = engine().input();

    // A release that ends the press tracked since an earlier frame: decide
    // from where it went up. (With a press in this frame, that release came
    // before it; the press itself is taken below.)
    const bool ends_tracking = in.pointer_up && (in.earlier_release || !in.pointer_down || !in.press_released);
    if (is_swipe && ends_tracking) {
        const ss::vec2 at = in.earlier_release ? in.earlier_release_position : in.release_position;
        distance_of_2positions = at - Start_Position;
        if (!decide(distance_of_2positions, zone)) Reset_Positions();
    }
    // A new press starts tracking where it happened, unless winlevel holds;
    // released in this frame too, it is decided at once (a tap or a flick).
    if (in.pointer_down && !winlevel) {
        is_swipe = true;
        Start_Position = in.press_position;
        if (in.press_released) {
            Actual_Position = in.release_position;
            distance_of_2positions = Actual_Position - Start_Position;
            if (!decide(distance_of_2positions, zone)) Reset_Positions();
            return;
        }
    } else if (in.pointer_up) {
        Reset_Positions();
    }

    distance_of_2positions = ss::vec2(0.0f);
    if (!is_swipe) return;
    Actual_Position = in.pointer;
    distance_of_2positions = Actual_Position - Start_Position;
    decide(distance_of_2positions, zone);
}

}  // namespace game
