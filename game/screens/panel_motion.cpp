#include "game/screens/panel_motion.h"

#include "game/screens/scene_transition.h"

#include <cmath>

namespace game {

void PopIn::on_frame() {
    const ss::Time& time = engine().time();
    // A frame gap means the object was hidden in between: start again.
    if (time.frame != last_frame_ + 1) t_ = 0.0f;
    else t_ += time.unscaled_delta;
    last_frame_ = time.frame;
    const float k = duration > 0.0f ? from + (1.0f - from) * ease_out_cubic(t_ / duration) : 1.0f;
    (card.empty() ? object() : card).set_local_scale(ss::vec3(k, k, 1.0f));
}

void Pulse::on_frame() {
    t_ += engine().time().unscaled_delta;
    const float k = 1.0f + amount * std::sin(t_ * speed * 6.2831853f);
    (card.empty() ? object() : card).set_local_scale(ss::vec3(k, k, 1.0f));
}

void register_panel_motion(ss::Registry& r) {
    r.add<PopIn>("PopIn").field("card", &PopIn::card).field("duration", &PopIn::duration).field("from", &PopIn::from);
    r.add<Pulse>("Pulse").field("card", &Pulse::card).field("amount", &Pulse::amount).field("speed", &Pulse::speed);
}

}  // namespace game
