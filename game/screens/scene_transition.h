// SceneTransition: the cover shown while the level restarts.
//
// Put it on the root object that ManageUi.BTN_Restart shows as `scale` (a
// root, so that it can be kept across the reload). From its first frame on
// it grows `card` (its own object when unset) from nothing to full size in
// `duration` seconds; once the next level scene has started (a new
// GameManager instance) it waits `hold` seconds, shrinks the card back to
// nothing in `duration` seconds and destroys its object (logging "screens:
// restart cover gone": until then it takes the pointer). When no new level
// has come `give_up` seconds after it was shown (the reload failed), it
// leaves all the same: a cover that takes the pointer must never stay. It
// runs on unscaled time, so a stopped game clock does not leave it up.
#pragma once

#include "engine/core/engine.h"

namespace game {

class SceneTransition : public ss::Component {
public:
    ss::ObjectRef card;      // what grows and shrinks; unset: this object
    float duration = 0.25f;  // seconds to grow, and to shrink
    float hold = 0.2f;       // seconds fully shown in the new scene
    float give_up = 3.0f;    // seconds to wait for the new scene at most

    void on_first_frame() override;
    void on_frame() override;

    bool leaving() const { return leaving_; }

private:
    ss::ObjectRef target() const { return card.empty() ? object() : card; }
    ss::Handle scene_marker_{};  // the GameManager of the scene it was shown in
    float t_ = 0.0f;
    bool leaving_ = false;
};

void register_scene_transition(ss::Registry& r);

}  // namespace game
