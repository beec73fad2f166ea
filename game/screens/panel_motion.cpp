/*
 * Animates scale or position by recomputing it each frame from an accumulated time t_, not by
 * adding to the previous value, so uneven frames cause no drift.
 */
#include "game/screens/panel_motion.h"

#include "engine/anim/easing.h"

#include <cmath>

namespace game {

void PopIn::on_frame() {
    const ss::Time& time = engine().time();
    // A frame gap means the object was hidden in between: start again.
    if (time.frame != last_frame_ + 1) t_ = 0.0f;
    else t_ += time.unscaled_delta;
    last_frame_ = time.frame;
    // With from 0.6, half of the duration gives an eased 0.875 and a scale of 0.6 + 0.4 * 0.875 =
    // 0.95. A duration of zero or less shows full size at once.
    const float k = duration > 0.0f ? from + (1.0f - from) * ss::ease(ss::Ease::OutCubic, t_ / duration) : 1.0f;
    (card.empty() ? object() : card).set_local_scale(ss::vec3(k, k, 1.0f));
}

void Pulse::on_frame() {
    t_ += engine().time().unscaled_delta;
    // The factor is two pi, making speed whole swings per second; amount 0.04 moves the scale
    // between 0.96 and 1.04.
    const float k = 1.0f + amount * std::sin(t_ * speed * 6.2831853f);
    (card.empty() ? object() : card).set_local_scale(ss::vec3(k, k, 1.0f));
}

void Sway::on_frame() {
    t_ += engine().time().unscaled_delta;
    // 0..1..0 over one period, eased at both ends like a hand that turns back.
    const float phase = period > 0.0f ? std::fmod(t_ / period, 1.0f) : 0.0f;
    // Phases 0.25 and 0.75 both give 0.5, the middle; phase 0.5 gives 1, the far end.
    const float k = ss::ease(ss::Ease::InOutSine, phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f);
    (card.empty() ? object() : card).set_local_position(ss::vec3(start.x + (k - 0.5f) * distance, start.y, 0.0f));
}

void register_panel_motion(ss::Registry& r) {
    r.add<PopIn>("PopIn").field("card", &PopIn::card).field("duration", &PopIn::duration).field("from", &PopIn::from);
    r.add<Pulse>("Pulse").field("card", &Pulse::card).field("amount", &Pulse::amount).field("speed", &Pulse::speed);
    r.add<Sway>("Sway")
        .field("card", &Sway::card)
        .field("start", &Sway::start)
        .field("distance", &Sway::distance)
        .field("period", &Sway::period);
}

}  // namespace game
