// Entry point of the screens module: registers ManageUi.
#pragma once

namespace ss { class Registry; }

namespace game {
void register_screens(ss::Registry& r);
}  // namespace game
