// Entry point of the screens module: registers ManageUi, UiManager, the
// loading and start-up components, the restart cover, the
// settings key, the panel motions and the advertisement overlay.
#pragma once

namespace ss { class Registry; }

namespace game {
void register_screens(ss::Registry& r);
}  // namespace game
