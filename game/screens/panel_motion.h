// Small motions of our panels, on unscaled time.
//
// PopIn: each time its object becomes visible again, `card` (the own object
// when unset) scales from `from` up to full size in `duration` seconds,
// easing out, so a panel never just pops up.
//
// Pulse: `card` (the own object when unset) breathes: its scale swings by
// `amount` around 1, `speed` times a second (the swipe hint).
//
// Sway: `card` (the own object when unset) moves to and fro along x around
// `start` (its local position), `distance` reference units from end to end,
// once every `period` seconds: the finger of the swipe hint.
//
// Easing comes from the engine's shared table (engine/anim/easing.h).
#pragma once

#include "engine/core/engine.h"

namespace game {

class PopIn : public ss::Component {
public:
    ss::ObjectRef card;
    float duration = 0.25f;
    float from = 0.6f;

    void on_frame() override;

private:
    uint64_t last_frame_ = 0;
    float t_ = 0.0f;
};

class Pulse : public ss::Component {
public:
    ss::ObjectRef card;
    float amount = 0.04f;
    float speed = 1.2f;

    void on_frame() override;

private:
    float t_ = 0.0f;
};

class Sway : public ss::Component {
public:
    ss::ObjectRef card;
    ss::vec2 start{0.0f};
    float distance = 300.0f;
    float period = 1.6f;

    void on_frame() override;

private:
    float t_ = 0.0f;
};

void register_panel_motion(ss::Registry& r);

}  // namespace game
