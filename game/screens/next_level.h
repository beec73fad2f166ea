// NextLevel: the win panel's next button until the reward screen takes it
// over: plays "button", raises the stored level index by one and reloads the
// level scene, so the next level starts. A second press before the reload
// does nothing (a double tap never skips a level).
//
// ManageUi.BTN_Next loads the scene after the level scene in the scene list,
// which our list does not have; the layouts bind this instead.
#pragma once

#include "engine/core/engine.h"

namespace game {

class NextLevel : public ss::Component {
public:
    void BTN_NextLevel();
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

void register_next_level(ss::Registry& r);

}  // namespace game
