// Entry point of the level-play module: registers SwipeControl, the level
// pieces and PlayerControl (the start-up calls it through the generated
// registry; tests and tools that build their own engine call it directly).
#pragma once

namespace ss { class Registry; }

namespace game {
void register_play(ss::Registry& r);
}  // namespace game
