// manageskin: the skin shop panel of the level scene.
//
// One card per character skin in `players` (by skin index, 0 to 9; the shop
// handles skins 1 to 9, card 0 is the default skin's and never changes).
// Card children used by position: child 3 is the price panel (its child 0
// the price label), shown while the skin is not owned; children 1 and 5 are
// shown for a skin that is not owned when a purchase rebuilds the cards,
// child 1 hidden for an owned one. Our layouts put the card's select control
// under child 3, so it is out of reach while the skin is not owned.
//
// On its first frame (the panel's first showing in a scene) the shop shows
// the balance, the price panels and prices and the selected skin's
// highlight, and stops the player (PlayerControl::game_stop). A skin owned
// without its shown flag (claimed from the unlock offer, which sets the owned
// flag alone) gets the flag then, so its card shows as owned: no lock, no
// price, its select control ("WEAR") in reach. Every fixed
// step it refreshes the locks and the cannot-buy overlays from the shown
// flags and the balance. Everything lasting is in the progress store,
// reached through GameManager::instance.
//
// Buying: with a balance of at least the price, one store transaction adds
// 1 to the purchase counter ("count"), sets the owned flag ("skinN"), sets
// the shown flag ("showskinN") of every owned skin and takes the price from
// "coin": all of it reaches the file or none (a step that fails midway
// undoes the purchase). Buying a skin that is already owned charges nothing
// and changes nothing. After every press the entry of `cantbuys` whose
// index is the skin's stored shown flag is hidden (the refresh recomputes
// entry 1 at the next fixed step).
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <vector>

namespace game {

class manageskin : public ss::Component {
public:
    std::vector<ss::ObjectRef> players;           // skin cards by skin index
    std::vector<ss::ObjectRef> activebackground;  // highlight on the selected skin's card
    std::vector<ss::ObjectRef> showskin;          // display of the selected skin
    std::vector<ss::ObjectRef> locks;             // lock markers by skin index
    ss::Ref<ss::ui::Label> coincorner;            // the coin balance
    ss::Ref<ss::ui::Label> coinsBuy;              // nothing uses it
    std::vector<int32_t> price;                   // coins, by skin index
    std::vector<ss::ObjectRef> cantbuys;          // cannot-buy overlays; child 0 a price label
    ss::ObjectRef activeskin;                     // nothing uses it

    void on_first_frame() override;
    void on_fixed_step() override;  // the refresh of locks and overlays

    void btn_buy(int player);  // buy control of card `player`
    void selectSkin(int i);    // select control of card `i`: "activSkin" = i
    void getback();            // back control: "button", then the running scene again
    void btn_reward_coins();   // free bonus: 40 coins

private:
    int32_t saveSkin = 0;  // kept from the component's data; nothing uses it
};

}  // namespace game
