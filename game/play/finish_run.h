// The finish area's own components.
//
//   winlevelcontrol  on the player's object: the steered run. While the
//                    SwipeControl's `winlevel` is true (and `scriptrunning`
//                    false) the object runs along its own forward axis at
//                    `speed`, the character model's controller (tag
//                    "mainplayer") is switched off, the object "firstice" is
//                    hidden once, and every 0.1 s the container (tag
//                    "container") drops by 2 units and the next cube of the
//                    player's stack, oldest first, is destroyed. Once the run
//                    has begun the horizontal pointer axis steers it, 30
//                    units per second left or right. Nothing in the game sets
//                    `winlevel`; the shipped levels leave it false, so their
//                    finish is the run-off and the last gaps.
//   groundtrail      follows the object tagged "Player" every frame.
//   EndDistance      on its first frame writes the height of `return_object`
//                    above itself, truncated toward zero, into `distance` and
//                    into the ReturnDistance of `return_object`.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>
#include <vector>

namespace game {

class SwipeControl;

class winlevelcontrol : public ss::Component {
public:
    float speed = 0.0f;                 // forward speed of the run, units per second
    ss::Ref<SwipeControl> swîpecontrol;  // the own object's, taken on the first frame
    std::vector<ss::ObjectRef> lis_cubes_add;  // the player's stack, taken every frame of the run
    int32_t i = 0;                      // next cube to destroy
    bool checkcolider = false;          // "firstice" has been hidden
    bool ismoving = false;              // the run has begun: steering is on
    bool scriptrunning = false;         // while true: no steering, no run, no cube steps
    ss::ObjectRef container;            // the object tagged "container"
    float timer = 0.1f;                 // seconds to the next cube step

    void on_first_frame() override;
    void on_frame() override;
};

class groundtrail : public ss::Component {
public:
    void on_first_frame() override;
    void on_frame() override;

private:
    ss::ObjectRef player;
};

class EndDistance : public ss::Component {
public:
    int32_t distance = 0;
    ss::ObjectRef return_object;  // carries a ReturnDistance

    void on_first_frame() override;
};

void register_finish_run(ss::Registry& r);

}  // namespace game
