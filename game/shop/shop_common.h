// What the skin shop and the map shop share: the progress accessors, the
// shop sounds, the coin label, the refresh of the overlays and the purchase.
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

// One shop's goods in the saved progress, as GameManager's accessors: the
// sold entries first..last, each with an owned flag and a "shown as owned"
// flag, the purchase counter and the selected entry.
struct Goods {
    int first = 1, last = 1;
    int (GameManager::*owned)(int);
    void (GameManager::*set_owned)(int, int);
    int (GameManager::*shown)(int);
    void (GameManager::*set_shown)(int);
    int (GameManager::*bought)();
    void (GameManager::*set_bought)(int);
    int (GameManager::*selected)();
};

// The parts of a shop panel a purchase redraws.
struct ShopPanel {
    const std::vector<int32_t>& price;                // coins, by entry
    const std::vector<ss::ObjectRef>& activebackground;  // highlight of the selected entry's card
    const std::vector<ss::ObjectRef>& cantbuys;       // cannot-buy overlays
    const ss::Ref<ss::ui::Label>& coincorner;         // the coin balance
};

// A press of entry `n`'s buy control. With a balance of at least its price
// and `n` not owned, one store transaction adds 1 to the purchase counter,
// plays "openskin", sets n's owned flag, sets the shown flag of every owned
// entry (each sold card redrawn by `draw_card(entry, owned)`), shows the
// selected card's highlight and takes the price: all of it reaches the file
// or none (a step that fails midway undoes the purchase); then the balance
// is written. An owned entry charges nothing and changes nothing. After
// every press the `cantbuys` entry at n's stored shown flag hides.
void buy(ss::Engine& e, const Goods& goods, const ShopPanel& panel, int n,
         const std::function<void(int entry, bool owned)>& draw_card);

}  // namespace game::shop
