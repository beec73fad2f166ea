// Registers the feedback components (sounds, vibration, cameras).
#include "engine/core/registry.h"

namespace game {

void register_feedback(ss::Registry& r) {
    (void)r;
}

}  // namespace game
