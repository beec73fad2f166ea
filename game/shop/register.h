// Entry point of the shop module: registers manageskin, managesmap,
// animskin and mapcontrol with their layout fields and button methods.
#pragma once

namespace ss { class Registry; }

namespace game {
void register_shop(ss::Registry& r);
}  // namespace game
