// What the skin shop and the map shop share: the progress accessors, the
// shop sounds, the coin label and the refresh of the overlays.
//
// Not a public interface of the module; skin_shop.cpp and map_shop.cpp
// use it. Every helper throws MissingReference for what is not there (no
// GameManager, no sound manager, a list entry or card child missing), which
// ends the calling step at the engine's boundary.
#pragma once

#include "engine/core/engine.h"

#include <functional>
#include <string>
#include <vector>

namespace ss { class Store; }
namespace ss::ui { class Label; }

namespace game {
class GameManager;
}

namespace game::shop {

// The coins a player gets from the free bonus control of either shop.
inline constexpr int kRewardCoins = 40;

GameManager& manager();          // GameManager::instance
ss::Store& store_of(ss::Engine& e);
void play_sound(const std::string& name);  // SoundManager::instance->Play(name)

// Shows or hides an object (MissingReference when it is gone).
void show(ss::ObjectRef o, bool on);
// Child `index` of list entry `n`.
ss::ObjectRef card_child(const std::vector<ss::ObjectRef>& cards, int n, int index);
// Writes `value` as a decimal number into the text label on `label`.
void write_number(ss::ObjectRef label, int value);
void write_number(const ss::Ref<ss::ui::Label>& label, int value);

// The refresh of every fixed step, for entries 1 while below the number of
// `cantbuys`: the lock and the overlay show while the shown flag is 0 and
// hide while it is 1 (other values leave them); then an affordable entry's
// overlay hides.
void refresh_overlays(const std::vector<ss::ObjectRef>& cantbuys, const std::vector<ss::ObjectRef>& locks,
                      const std::vector<int32_t>& price, const std::function<int(int)>& shown_flag, int coins);

}  // namespace game::shop
