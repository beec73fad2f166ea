// The ice pieces of a level.
//
//   ice        on an ice piece: the piece disappears (its object is
//              deactivated) when a bridge gap (tag "fill") or a clearing
//              object (tags "1" to "12") enters its trigger volume. Tags are
//              compared exactly, so "ice", "fillwin", "Player" or "01" leave
//              it visible. A hidden piece stays hidden.
//   Clear_Ice  on the object that groups the level's ice: on its first frame
//              it becomes `intance`, takes the clearing effect of the scene's
//              CameraUI and counts the pieces under its child 1 (`meeple`).
//              The part counting itself is the player's.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>

namespace ss { class ParticleEffect; }

namespace game {

class ice : public ss::Component {
public:
    void on_trigger_enter(ss::ObjectRef other) override;
};

class Clear_Ice : public ss::Component {
public:
    static inline ss::Ref<Clear_Ice> intance;
    ss::Ref<ss::ParticleEffect> show_ice;
    int32_t childs = 0;
    ss::ObjectRef meeple;

    void on_first_frame() override;
    void check() {}  // a button hook that does nothing
};

void register_ice(ss::Registry& r);

}  // namespace game
